# Every line of the default book's source is legal, ends in a result and has 10 to 20 plies.
if(Python3_Interpreter_FOUND)
  add_test(NAME openings_pgn_legal
           COMMAND ${CMAKE_COMMAND} -E env ${HORVEL_PYTHON_ENV}
                   ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/bench/check_pgn.py
                   ${CMAKE_SOURCE_DIR}/data/openings.pgn --min-plies 10 --max-plies 20)
endif()
