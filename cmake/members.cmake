# The control's members, written once in src/core/members.table. Configuring
# makes everything that lists them (cmake/members.py generate): the core's
# traits, the declarations, the COM stubs, the hosts' table, the type
# library's source and the page library's types, under
# generated/members; a change of the table or its templates configures again.
# Each member's body file is found by the file rule (core/control.h).
# The copies that are committed (README.md's table, vartok.js's list) are
# checked by every build: a stale one fails it.
set(VT_MEMBERS_TABLE ${PROJECT_SOURCE_DIR}/src/core/members.table)
set(VT_MEMBERS_OUT ${CMAKE_BINARY_DIR}/generated/members)
set(vt_members_inputs ${VT_MEMBERS_TABLE} ${PROJECT_SOURCE_DIR}/cmake/members.py
  ${PROJECT_SOURCE_DIR}/src/host/com/vartok.idl.in ${PROJECT_SOURCE_DIR}/pagelib/vartok.d.ts.in)
execute_process(
  COMMAND ${VT_PYTHON3} ${PROJECT_SOURCE_DIR}/cmake/members.py generate ${VT_MEMBERS_TABLE} ${VT_MEMBERS_OUT}
          ${PROJECT_SOURCE_DIR}/src/host/com/vartok.idl.in ${PROJECT_SOURCE_DIR}/pagelib/vartok.d.ts.in
          ${PROJECT_SOURCE_DIR}/src
  RESULT_VARIABLE vt_members_result ERROR_VARIABLE vt_members_error)
if(NOT vt_members_result EQUAL 0)
  message(FATAL_ERROR "The member table cannot be made into sources:\n${vt_members_error}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vt_members_inputs})
set(VT_MEMBERS_IDL ${VT_MEMBERS_OUT}/com/vartok.idl)
# Each member's body file by its folder (VT_MEMBER_BODIES_core, _device,
# _enrol), for the layers' source lists: a member without its body file
# fails here, naming it.
file(STRINGS ${VT_MEMBERS_OUT}/members/bodies.txt vt_member_bodies)
foreach(folder core device enrol)
  set(VT_MEMBER_BODIES_${folder})
endforeach()
foreach(body IN LISTS vt_member_bodies)
  string(REGEX MATCH "^[a-z]+" folder "${body}")
  list(APPEND VT_MEMBER_BODIES_${folder} ${PROJECT_SOURCE_DIR}/src/${body})
endforeach()
set(VT_MEMBERS_DTS ${VT_MEMBERS_OUT}/pagelib/vartok.d.ts)

# Whoever includes core/control.h reads the generated declarations.
add_library(vt_member_declarations INTERFACE)
target_include_directories(vt_member_declarations INTERFACE ${VT_MEMBERS_OUT})

set(vt_members_stamp ${VT_MEMBERS_OUT}/checked-copies.stamp)
add_custom_command(OUTPUT ${vt_members_stamp}
  COMMAND ${VT_PYTHON3} ${PROJECT_SOURCE_DIR}/cmake/members.py check ${VT_MEMBERS_TABLE}
          ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/pagelib/vartok.js
  COMMAND ${CMAKE_COMMAND} -E touch ${vt_members_stamp}
  DEPENDS ${vt_members_inputs} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/pagelib/vartok.js
  COMMENT "The member table's committed copies (README.md, pagelib/vartok.js)"
  VERBATIM)
add_custom_target(vt_members_checked ALL DEPENDS ${vt_members_stamp})
