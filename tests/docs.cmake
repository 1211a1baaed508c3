# The documentation's commands as people type them: the README's set-up commands and
# maintenance examples, and how the manual page and the package introduce UCI.
if(Python3_Interpreter_FOUND)
  add_test(NAME docs
    COMMAND ${CMAKE_COMMAND} -E env ${HORVEL_PYTHON_ENV} HORVEL_ENGINE=$<TARGET_FILE:horvel>
            HORVEL_SOURCE_DIR=${CMAKE_SOURCE_DIR} HORVEL_BUILD_DIR=${CMAKE_BINARY_DIR}
            ${Python3_EXECUTABLE} -m unittest -v test_docs
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/protocol)
  set_tests_properties(docs PROPERTIES TIMEOUT 120)
endif()
