# The program's command line (--help, --version, refused arguments) and a start where the log
# cannot be created, over the built binary.
if(Python3_Interpreter_FOUND)
  add_test(NAME startup
    COMMAND ${CMAKE_COMMAND} -E env ${HORVEL_PYTHON_ENV} HORVEL_ENGINE=$<TARGET_FILE:horvel>
            HORVEL_VERSION=${PROJECT_VERSION}
            ${Python3_EXECUTABLE} -m unittest -v test_startup
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/protocol)
  set_tests_properties(startup PROPERTIES TIMEOUT 120)
endif()
