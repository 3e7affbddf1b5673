# The key the extension is signed with decides its Chromium ID, so the CRX,
# the packaged manifest's "key" and the IDs the host manifests allow all come
# from this one file. A release names the publisher's key in the environment
# (VT_EXTENSION_KEY, a PEM file kept outside the source tree); any other build
# signs with a throwaway key of its own, made once in the build tree.
if(DEFINED ENV{VT_EXTENSION_KEY} AND NOT "$ENV{VT_EXTENSION_KEY}" STREQUAL "")
  set(VT_EXTENSION_KEY "$ENV{VT_EXTENSION_KEY}")
  if(NOT EXISTS "${VT_EXTENSION_KEY}")
    message(FATAL_ERROR "VT_EXTENSION_KEY names ${VT_EXTENSION_KEY}, which does not exist")
  endif()
else()
  set(VT_EXTENSION_KEY ${CMAKE_BINARY_DIR}/extension-key/throwaway.pem)
  if(NOT EXISTS "${VT_EXTENSION_KEY}")
    execute_process(COMMAND ${VT_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/extension-pack.py newkey ${VT_EXTENSION_KEY}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot make the extension's throwaway key: ${err}")
    endif()
  endif()
endif()
execute_process(COMMAND ${VT_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/extension-pack.py id ${VT_EXTENSION_KEY}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the extension's key ${VT_EXTENSION_KEY}: ${err}")
endif()
if(NOT out MATCHES "^([A-Za-z0-9+/=]+)\n([a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p][a-p])\n$")
  message(FATAL_ERROR "extension-pack.py id gave no key and ID: ${out}")
endif()
set(VT_EXTENSION_PUBLIC_KEY ${CMAKE_MATCH_1})
set(VT_CHROMIUM_EXTENSION_ID ${CMAKE_MATCH_2})
# Re-run when the key file changes (a new publisher's key in the same place).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VT_EXTENSION_KEY})
set(VT_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${VT_GENERATED_INCLUDE}/extension_chromium_id.h CONTENT
"// Made by the build from the extension's signing key (cmake/extension_key.cmake).
#pragma once
namespace vt::native {
inline constexpr const char* kChromiumExtensionId = \"@VT_CHROMIUM_EXTENSION_ID@\";
}
" @ONLY)
message(STATUS "Extension ID ${VT_CHROMIUM_EXTENSION_ID} (key ${VT_EXTENSION_KEY})")
# Firefox's ID is the manifest's own (browser_specific_settings.gecko.id).
file(READ ${PROJECT_SOURCE_DIR}/extension/manifest.json vt_manifest)
string(JSON VT_FIREFOX_EXTENSION_ID GET "${vt_manifest}" browser_specific_settings gecko id)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/extension/manifest.json)
