# The bench signature: runs `horvel-bench search` and compares its total node count with the
# number recorded in the signature file. A search change that is meant to change the count
# records the new one there.
#   cmake -DBENCH=path/to/horvel-bench -DSIGNATURE=bench/signature.txt -P check_signature.cmake
# -DSTYLE=strong checks the strong search's signature (`search --style strong`) instead.
# -DENGINE=path/to/horvel checks the engine's own `horvel bench` (the strong search) instead: its
# last line must be "Bench: N nodes M nps", as testing frameworks read it.
file(STRINGS "${SIGNATURE}" expected LIMIT_COUNT 1)
string(STRIP "${expected}" expected)
if(ENGINE)
  execute_process(COMMAND "${ENGINE}" bench OUTPUT_VARIABLE output RESULT_VARIABLE status)
  set(total_pattern "\nBench: ([0-9]+) nodes [0-9]+ nps\n$")
else()
  set(style_args)
  if(STYLE)
    set(style_args --style ${STYLE})
  endif()
  execute_process(COMMAND "${BENCH}" search ${style_args} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  set(total_pattern "total nodes ([0-9]+)")
endif()
message(NOTICE "${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the bench failed (${status})")
endif()
if(NOT output MATCHES "${total_pattern}")
  message(FATAL_ERROR "the bench printed no total")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL expected)
  message(FATAL_ERROR "total nodes ${CMAKE_MATCH_1}, but ${SIGNATURE} records ${expected}")
endif()
