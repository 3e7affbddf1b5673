# Shared part of the two MinGW-w64 toolchain files. The -posix compilers are
# the ones with std::mutex and std::thread (through winpthreads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VT_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VT_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VT_TRIPLE}-windres)
set(VT_WIDL ${VT_TRIPLE}-widl CACHE STRING "widl for this target")
set(CMAKE_FIND_ROOT_PATH /usr/${VT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Cross-built tests run under the project's Wine prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${VT_WINE_ARCH})
