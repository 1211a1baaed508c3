# The default opening book: build/Horvel.book made from data/openings.pgn by the engine itself
# (pgn2game, then game2book), so the book always matches the engine's move encoding. pgn2game
# skips games with the result "*": every line of openings.pgn needs a result such as 1/2-1/2.
#
# Included by the main CMakeLists.txt it defines the target; run with `cmake -P` (below) it is
# the build step, fed ENGINE, PGN, BOOK and WORKDIR.

if(CMAKE_SCRIPT_MODE_FILE)
  # The engine writes Horvel.log where it runs, so it works in a directory of its own, on
  # copies with plain names (the command words hold no blanks).
  file(REMOVE_RECURSE "${WORKDIR}")
  file(MAKE_DIRECTORY "${WORKDIR}")
  configure_file("${PGN}" "${WORKDIR}/openings.pgn" COPYONLY)
  file(WRITE "${WORKDIR}/commands.txt"
    "xboard\nprotover 2\npgn2game openings.pgn openings.game\ngame2book openings.game Horvel.book\nquit\n")
  execute_process(COMMAND "${ENGINE}"
    INPUT_FILE "${WORKDIR}/commands.txt"
    WORKING_DIRECTORY "${WORKDIR}"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE status
    TIMEOUT 120)
  # A failed build leaves no book behind, so the step runs again with the next build, and the
  # default-book test reports it; it does not stop the rest of the build.
  if(NOT status EQUAL 0 OR output MATCHES "ERROR|Cannot" OR NOT EXISTS "${WORKDIR}/Horvel.book")
    file(REMOVE "${BOOK}")
    message(WARNING "Building the opening book from ${PGN} failed:\n${output}")
    return()
  endif()
  if(output MATCHES "Warning: game")
    message(WARNING "Some games of ${PGN} were not taken into the book:\n${output}")
  endif()
  configure_file("${WORKDIR}/Horvel.book" "${BOOK}" COPYONLY)
  file(REMOVE_RECURSE "${WORKDIR}")
  return()
endif()

set(HORVEL_OPENINGS_PGN ${CMAKE_SOURCE_DIR}/data/openings.pgn)
set(HORVEL_DEFAULT_BOOK ${CMAKE_BINARY_DIR}/Horvel.book)
if(EXISTS ${HORVEL_OPENINGS_PGN})
  add_custom_command(OUTPUT ${HORVEL_DEFAULT_BOOK}
    COMMAND ${CMAKE_COMMAND} -DENGINE=$<TARGET_FILE:horvel> -DPGN=${HORVEL_OPENINGS_PGN}
            -DBOOK=${HORVEL_DEFAULT_BOOK} -DWORKDIR=${CMAKE_BINARY_DIR}/book-build
            -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS horvel ${HORVEL_OPENINGS_PGN} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Building the opening book Horvel.book from openings.pgn"
    VERBATIM)
  add_custom_target(horvel_book ALL DEPENDS ${HORVEL_DEFAULT_BOOK})
else()
  # Configure again once the PGN file appears.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data)
endif()
