# Play at a chosen strength, driven over pipes as the clients people use drive it.
if(Python3_Interpreter_FOUND)
  add_test(NAME protocol_levels
    COMMAND ${CMAKE_COMMAND} -E env ${HORVEL_PYTHON_ENV} HORVEL_ENGINE=$<TARGET_FILE:horvel> HORVEL_BUILD_DIR=${CMAKE_BINARY_DIR}
            ${Python3_EXECUTABLE} -m unittest -v test_levels
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/protocol)
  set_tests_properties(protocol_levels PROPERTIES TIMEOUT 120)
endif()
