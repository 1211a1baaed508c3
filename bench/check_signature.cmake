# The bench signature: runs `horvel-bench search` and compares its total node count with the
# number recorded in the signature file. A search change that is meant to change the count
# records the new one there.
#   cmake -DBENCH=path/to/horvel-bench -DSIGNATURE=bench/signature.txt -P check_signature.cmake
# -DSTYLE=strong checks the strong search's signature (`search --style strong`) instead.
file(STRINGS "${SIGNATURE}" expected LIMIT_COUNT 1)
string(STRIP "${expected}" expected)
set(style_args)
if(STYLE)
  set(style_args --style ${STYLE})
endif()
execute_process(COMMAND "${BENCH}" search ${style_args} OUTPUT_VARIABLE output RESULT_VARIABLE status)
message(NOTICE "${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "horvel-bench search failed (${status})")
endif()
if(NOT output MATCHES "total nodes ([0-9]+)")
  message(FATAL_ERROR "horvel-bench search printed no total")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL expected)
  message(FATAL_ERROR "total nodes ${CMAKE_MATCH_1}, but ${SIGNATURE} records ${expected}")
endif()
