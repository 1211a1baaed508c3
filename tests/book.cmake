# The book through the protocol: the engine driven over pipes, and the default book it ships.
if(Python3_Interpreter_FOUND)
  set(horvel_book_env ${HORVEL_PYTHON_ENV} HORVEL=$<TARGET_FILE:horvel>)
  if(EXISTS ${CMAKE_SOURCE_DIR}/data/openings.pgn)
    list(APPEND horvel_book_env HORVEL_DEFAULT_BOOK=${CMAKE_BINARY_DIR}/Horvel.book)
  endif()
  add_test(NAME book_protocol
    COMMAND ${CMAKE_COMMAND} -E env ${horvel_book_env}
            ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/protocol/test_book.py -v)
  set_tests_properties(book_protocol PROPERTIES TIMEOUT 120)
endif()
