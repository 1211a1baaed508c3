# The bench signature: the total node count of `horvel-bench search` against bench/signature.txt.
add_test(NAME bench_signature
         COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:horvel-bench>
                 -DSIGNATURE=${CMAKE_SOURCE_DIR}/bench/signature.txt
                 -P ${CMAKE_SOURCE_DIR}/bench/check_signature.cmake)
set_tests_properties(bench_signature PROPERTIES TIMEOUT 300)

# The strong search's signature: `horvel-bench search --style strong` against
# bench/signature-strong.txt.
add_test(NAME bench_signature_strong
         COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:horvel-bench> -DSTYLE=strong
                 -DSIGNATURE=${CMAKE_SOURCE_DIR}/bench/signature-strong.txt
                 -P ${CMAKE_SOURCE_DIR}/bench/check_signature.cmake)
set_tests_properties(bench_signature_strong PROPERTIES TIMEOUT 300)

# The engine's own bench, as testing frameworks run it (`horvel bench`): the strong signature on
# its last line.
add_test(NAME engine_bench_signature
         COMMAND ${CMAKE_COMMAND} -DENGINE=$<TARGET_FILE:horvel>
                 -DSIGNATURE=${CMAKE_SOURCE_DIR}/bench/signature-strong.txt
                 -P ${CMAKE_SOURCE_DIR}/bench/check_signature.cmake)
set_tests_properties(engine_bench_signature PROPERTIES TIMEOUT 300)
