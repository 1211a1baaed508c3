# Perft suite: leaf counts of reference positions through the make/unmake path.
add_test(NAME perft_suite
         COMMAND $<TARGET_FILE:horvel-bench> perft-suite ${CMAKE_SOURCE_DIR}/tests/perft/suite.txt)
set_tests_properties(perft_suite PROPERTIES TIMEOUT 600)

# The bench's listing: emission order of the initial position and the refusal of a bad FEN.
add_test(NAME bench_moves_listing COMMAND $<TARGET_FILE:horvel-bench> moves)
set_tests_properties(bench_moves_listing PROPERTIES
                     PASS_REGULAR_EXPRESSION "^g1h3 0 -30000\ng1f3 0 -30000\nb1c3 0 -30000\n")
add_test(NAME bench_rejects_bad_fen
         COMMAND sh -c "\"$0\" perft 1 '8/8/8/8/8/8/8/8 w - - 0 1'; test $? -eq 2" $<TARGET_FILE:horvel-bench>)

# Chess960: start positions and positions built around castling (king or rook already on its
# target, a king and rook changing places, the other rook in the way, rights of inner rooks).
add_test(NAME perft_chess960
         COMMAND $<TARGET_FILE:horvel-bench> perft-suite ${CMAKE_SOURCE_DIR}/tests/perft/chess960.txt --chess960)
set_tests_properties(perft_chess960 PROPERTIES TIMEOUT 600)
