# One probe row: builds TARGET in the build tree BUILD and judges the
# outcome. EXPECT is "compiles", "links" or "refused"; a refused probe must
# fail for the reason WANT (a regular expression) names, not any other.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "refused")
  if(rc EQUAL 0)
    message(FATAL_ERROR "[FAIL] ${ROW}: built, but must be refused")
  endif()
  if(NOT out MATCHES "${WANT}")
    message(FATAL_ERROR "[FAIL] ${ROW}: failed, but not for want of what it reaches up to:\n${out}")
  endif()
  message("[PASS] ${ROW}: refused")
else()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "[FAIL] ${ROW}: does not build:\n${out}")
  endif()
  message("[PASS] ${ROW}: ${EXPECT}")
endif()
