# The Debian package: `cmake --build build --target package` writes
# kelvor-console_<version>_<arch>.deb into the build folder.

# The changelog's newest entry names the version and the day of the release; the version must
# be the one the program reports, or the package would describe another program.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog KELVOR_CHANGELOG_HEAD LIMIT_COUNT 1)
string(REGEX MATCH "\\(([^)]+)\\)" _ "${KELVOR_CHANGELOG_HEAD}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog begins with version '${CMAKE_MATCH_1}', "
    "the program is ${PROJECT_VERSION}: add an entry for it")
endif()
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog KELVOR_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " _ "${KELVOR_CHANGELOG_TRAILER}")
set(_day "${CMAKE_MATCH_1}")
set(_year "${CMAKE_MATCH_3}")
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months "${CMAKE_MATCH_2}" _month)
if(_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: no date in the newest entry's trailer line")
endif()
math(EXPR _month "${_month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" _month "${_month}")
string(REGEX REPLACE "^([0-9])$" "0\\1" _day "${_day}")
set(KELVOR_RELEASE_DATE "${_year}-${_month}-${_day}")

set(KELVOR_APPSTREAM_ID example.dunmere.kelvor_console)
set(KELVOR_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${KELVOR_APPSTREAM_ID}.metainfo.xml.in
  ${KELVOR_PACKAGING_DIR}/${KELVOR_APPSTREAM_ID}.metainfo.xml @ONLY)

# Debian ships manual pages and changelogs compressed, without a name or time stamp (-n), so
# that the same sources give the same package.
set(KELVOR_COMPRESSED)
foreach(pair "kelvor-console.6;kelvor-console.6.gz" "changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(OUTPUT ${KELVOR_PACKAGING_DIR}/${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/${source} ${KELVOR_PACKAGING_DIR}/${source}
    COMMAND gzip -9nf ${KELVOR_PACKAGING_DIR}/${source}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${source}
    VERBATIM)
  list(APPEND KELVOR_COMPRESSED ${KELVOR_PACKAGING_DIR}/${compressed})
endforeach()
add_custom_target(kelvor-package-docs ALL DEPENDS ${KELVOR_COMPRESSED})

# Debian keeps games in /usr/games; the link in /usr/bin finds the program on every PATH, also
# where /usr/games is missing from it (root's PATH, some desktop sessions).
install(TARGETS kelvor-console RUNTIME DESTINATION games)
file(CREATE_LINK ../games/kelvor-console ${KELVOR_PACKAGING_DIR}/kelvor-console SYMBOLIC)
install(FILES ${KELVOR_PACKAGING_DIR}/kelvor-console DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KELVOR_PACKAGING_DIR}/kelvor-console.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${KELVOR_PACKAGING_DIR}/${KELVOR_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${KELVOR_PACKAGING_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvor-console)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvor-console)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "KELVOR Console Simulator maintainers <${KELVOR_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play with the six panels of the KELVOR main control console")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A desktop toy that simulates the six-sided main control console of a\n"
  "fictional machine. Each panel is a borderless window cut to a trapezoid,\n"
  "with live controls on it: lamps, slider knobs, rotary levers, a toggle\n"
  "switch and two rings of circling dots. A small launcher opens the panels,\n"
  "blinks the lamps at random, loops a hum sound and prints panels.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KELVOR_HOME_PAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound libraries are opened only when the hum is first played, and the print system's
# client library only on the first print; without them the console runs silent or cannot
# print, so they are recommended (apt installs them by default) but not required. (Qt's print
# support depends on the print library anyway.)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsndfile1, libpulse0, libcups2")
# A print server and a sound server are the machine's own choice.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
