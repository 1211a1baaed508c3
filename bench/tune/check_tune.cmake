# The tuner's data and output path: `horvel-bench tune` on a small file of both line formats
# ("FEN | RESULT" and "FEN | RESULT | SCORE", plus lines it must leave out) with no epochs must
# keep every line it should, read the scores (the starting error differs between lambda 0 and 1)
# and write the weights in force back unchanged.
#   cmake -DBENCH=path/to/horvel-bench -DDATA=data.txt -DWEIGHTS=src/eval/strong_weights.cpp
#         -DOUT=dir -P check_tune.cmake
foreach(lambda 0 1)
  execute_process(COMMAND "${BENCH}" tune "${DATA}" "${OUT}/tuned_${lambda}.cpp" 0 0 ${lambda}
                  OUTPUT_VARIABLE output RESULT_VARIABLE status)
  message(NOTICE "${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the tuner failed (${status})")
  endif()
  if(NOT output MATCHES "15 lines, 12 positions to fit, 0 to validate, 3 left out")
    message(FATAL_ERROR "the tuner kept the wrong lines")
  endif()
  if(NOT output MATCHES "starting error ([0-9.]+)")
    message(FATAL_ERROR "the tuner printed no starting error")
  endif()
  set(error_${lambda} ${CMAKE_MATCH_1})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WEIGHTS}" "${OUT}/tuned_${lambda}.cpp"
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "with no epochs the tuner changed the weights")
  endif()
endforeach()
if(error_0 STREQUAL error_1)
  message(FATAL_ERROR "the search scores made no difference to the targets")
endif()
