# The match tool (bench/match/match.py): games between two Horvel instances over UCI and xboard,
# and the tool's own handling of faulty engines, Ctrl-C, the rules and the strength figures.
if(Python3_Interpreter_FOUND)
  foreach(part "games;test_match.HorvelGames"
               "tool;test_match.Faults test_match.Interrupt test_match.Referee test_match.Strength")
    list(GET part 0 name)
    list(GET part 1 classes)
    separate_arguments(classes)
    add_test(NAME match_${name}
      COMMAND ${CMAKE_COMMAND} -E env ${HORVEL_PYTHON_ENV} HORVEL_ENGINE=$<TARGET_FILE:horvel>
              ${Python3_EXECUTABLE} -m unittest -v ${classes}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/match)
    set_tests_properties(match_${name} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
