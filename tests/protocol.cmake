# The protocol suite: the built engine driven over pipes as a front end drives it.
if(Python3_Interpreter_FOUND)
  foreach(suite commands games selfplay features uci options midgame)
    add_test(NAME protocol_${suite}
      COMMAND ${CMAKE_COMMAND} -E env ${HORVEL_PYTHON_ENV} HORVEL_ENGINE=$<TARGET_FILE:horvel> HORVEL_BUILD_DIR=${CMAKE_BINARY_DIR}
              ${Python3_EXECUTABLE} -m unittest -v test_${suite}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/protocol)
    set_tests_properties(protocol_${suite} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
