set(VT_TRIPLE i686-w64-mingw32)
set(VT_WINE_ARCH win32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
