# The strong evaluation's tuner (bench/tune): reads both data formats and writes the weights file.
add_test(NAME tune_data_round_trip
         COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:horvel-bench>
                 -DDATA=${CMAKE_SOURCE_DIR}/tests/fixtures/tune_data.txt
                 -DWEIGHTS=${CMAKE_SOURCE_DIR}/src/eval/strong_weights.cpp -DOUT=${CMAKE_CURRENT_BINARY_DIR}
                 -P ${CMAKE_SOURCE_DIR}/bench/tune/check_tune.cmake)
add_test(NAME tune_rejects_bad_lambda
         COMMAND sh -c "\"$0\" tune \"$1\" /dev/null 0 0 1.5; test $? -eq 2" $<TARGET_FILE:horvel-bench>
                 ${CMAKE_SOURCE_DIR}/tests/fixtures/tune_data.txt)
