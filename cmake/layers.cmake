# The layers' include roots. Each layer's root is a folder of the build tree
# that holds links to that layer's own source folders and nothing else, so a
# source sees only the layers its target links: an include of a layer above
# names a file that is not there, and the compile fails.
#
#   vt_include_root(TARGET NAME FOLDER...)
#     FOLDER is a path under src/ ("core", "host/native") or, for a view of
#     single headers, a file ("platform/secret.h"); it appears under the
#     root by that same path, so every "core/x.h" include reads as before.
function(vt_include_root target name)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  foreach(folder IN LISTS ARGN)
    set(link ${root}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
