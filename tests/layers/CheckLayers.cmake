# Builds the layer probes of tests/layers in BUILD_DIR: every target of OWN must build; every
# "target=header" of ABOVE must fail, and fail because the header is not found.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${OWN}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a layer's own header does not compile on its own:\n${output}")
endif()
foreach(probe IN LISTS ABOVE)
  string(REPLACE "=" ";" fields ${probe})
  list(GET fields 0 target)
  list(GET fields 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${target}: the header ${header} of the layer above was found")
  endif()
  string(FIND "${output}" "${header}" at)
  if(at EQUAL -1 OR NOT output MATCHES "No such file|file not found|Cannot open include file")
    message(FATAL_ERROR "${target} failed, but not for want of ${header}:\n${output}")
  endif()
  message(STATUS "${target}: ${header} not found, as it must be")
endforeach()
