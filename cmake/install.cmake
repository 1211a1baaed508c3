# Installing the engine the way Debian installs its chess engines, for any prefix:
#   <prefix>/games/horvel                               the engine
#   <prefix>/share/games/horvel/Horvel.book             its default opening book
#   <prefix>/share/man/man6/horvel.6.gz                 the manual page
#   <prefix>/share/games/plugins/xboard/horvel.eng      xboard's engine-list entry
# The data directory is always ../share/games/horvel/ from the engine's own directory: there
# FindBookFile (src/base/platform.h) looks for the book when the working directory has none.
#   cmake --install build --prefix ~/.local        (DESTDIR is honoured)
#   cd build && cpack -G DEB                        a .deb of the same layout under /usr
# horvel-bench is a developer tool and is not installed.

# The one version of the program: `horvel --version` and the package.
target_compile_definitions(horvel PRIVATE HORVEL_VERSION="${PROJECT_VERSION}")
# The UCI handshake names the version too.
target_compile_definitions(horvel_lib_frontend PUBLIC HORVEL_VERSION="${PROJECT_VERSION}")

set(HORVEL_INSTALL_BINDIR games)
set(HORVEL_INSTALL_DATADIR share/games/horvel)
set(HORVEL_INSTALL_MANDIR share/man/man6)
set(HORVEL_INSTALL_PLUGINDIR share/games/plugins/xboard)

install(TARGETS horvel RUNTIME DESTINATION ${HORVEL_INSTALL_BINDIR})

# The book is built by the engine during the build (data/book.cmake); a build whose book step
# failed installs without it, and the engine then reports the missing book as it does anywhere.
if(TARGET horvel_book)
  install(FILES ${CMAKE_BINARY_DIR}/Horvel.book DESTINATION ${HORVEL_INSTALL_DATADIR} OPTIONAL)
endif()

# Manual pages are installed compressed, as Debian does (-n: no name or time stamp inside, so
# the same page gives the same file).
find_program(HORVEL_GZIP gzip REQUIRED)
set(HORVEL_MANPAGE ${CMAKE_BINARY_DIR}/horvel.6.gz)
add_custom_command(OUTPUT ${HORVEL_MANPAGE}
  COMMAND ${HORVEL_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/doc/horvel.6 > ${HORVEL_MANPAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/horvel.6
  COMMENT "Compressing the manual page horvel.6")
add_custom_target(horvel_manpage ALL DEPENDS ${HORVEL_MANPAGE})
install(FILES ${HORVEL_MANPAGE} DESTINATION ${HORVEL_INSTALL_MANDIR})

# xboard's engine-list entry, written at install time so that it names the engine by its
# installed path under the prefix the install really uses (`--prefix` may differ from the
# configured one, and be relative to where the install runs). Three lines: the plugin format,
# the command, the variants it plays.
install(CODE "set(HORVEL_ENG_DIR ${HORVEL_INSTALL_PLUGINDIR})
set(HORVEL_ENG_BINDIR ${HORVEL_INSTALL_BINDIR})")
install(CODE [[
  cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
  string(REGEX REPLACE "/+$" "" prefix "${prefix}")
  set(eng_dir "$ENV{DESTDIR}${prefix}/${HORVEL_ENG_DIR}")
  message(STATUS "Installing: ${eng_dir}/horvel.eng")
  file(MAKE_DIRECTORY "${eng_dir}")
  file(WRITE "${eng_dir}/horvel.eng" "plugin spec 0.0\n${prefix}/${HORVEL_ENG_BINDIR}/horvel\nchess\n")
]])

# The Debian package: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME horvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Horvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for xboard-protocol and UCI front ends")
# The long description, in lines of Debian's width.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Horvel is a chess engine without a window of its own: a graphical front end\n"
  "such as xboard starts it and plays games through it with the xboard/WinBoard\n"
  "protocol, version 2. UCI front ends and tools use it just the same: when the\n"
  "first word it reads is \"uci\", it speaks UCI. It searches with\n"
  "iterative-deepening alpha-beta, thinks on the opponent's time and plays from\n"
  "its own opening book.\n"
  "Installing it adds it to xboard's list of engines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The engine-list entry names the installed path: the package is staged with DESTDIR so that
# CMAKE_INSTALL_PREFIX is /usr while the files are gathered.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(HORVEL_DEB_MAINTAINER "Horvel maintainers <maintainers@horvel.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HORVEL_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard")
# The shared libraries the engine links: computed from the binary when dpkg-shlibdeps is there,
# else the three a C++ program built with g++ needs.
find_program(HORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HORVEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
set(CPACK_GENERATOR DEB)
# The values are written into CPackConfig.cmake escaped: unescaped, the quotes around "uci" in
# the description cut it into a list and the package showed ;uci;.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
