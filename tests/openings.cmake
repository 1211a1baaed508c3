# Every line of the default book's source is legal, ends in a result and has 10 to 20 plies.
add_test(NAME openings_pgn_legal
         COMMAND python3 ${CMAKE_SOURCE_DIR}/bench/check_pgn.py ${CMAKE_SOURCE_DIR}/data/openings.pgn --min-plies 10 --max-plies 20)
