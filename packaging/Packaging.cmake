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

# The program and its libraries are built with Debian's hardening flags, as a Debian package
# build takes them from dpkg-buildflags (all of them: fortified calls, a strong stack protector,
# read-only relocations, immediate binding). Their optimisation and debug-information levels are
# left out: the build type sets those. A sanitizer build or an unoptimised one, which fortified
# calls need, goes without.
option(KELVOR_HARDEN "Build the program with Debian's hardening flags" ON)
find_program(KELVOR_DPKG_BUILDFLAGS dpkg-buildflags)
if(KELVOR_HARDEN AND KELVOR_DPKG_BUILDFLAGS AND NOT KELVOR_SANITIZE
    AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${KELVOR_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    list(FILTER _flags EXCLUDE REGEX "^-(g|O)|^-ffile-prefix-map=")
    set(KELVOR_HARDENING_${kind} ${_flags})
  endforeach()
  # Every library and program defined so far, in this folder and those below it.
  set(_folders ${CMAKE_CURRENT_SOURCE_DIR})
  set(_targets)
  while(_folders)
    list(POP_FRONT _folders _folder)
    get_property(_below DIRECTORY ${_folder} PROPERTY SUBDIRECTORIES)
    get_property(_defined DIRECTORY ${_folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND _folders ${_below})
    list(APPEND _targets ${_defined})
  endwhile()
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(_type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY)$")
      target_compile_options(${_target} PRIVATE
        ${KELVOR_HARDENING_CPPFLAGS} ${KELVOR_HARDENING_CXXFLAGS})
      target_link_options(${_target} PRIVATE ${KELVOR_HARDENING_LDFLAGS})
    endif()
  endforeach()
  list(JOIN _targets " " _targets)
  message(STATUS "Debian's hardening flags for ${_targets}")
endif()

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
# With --view the program runs natively on a Wayland desktop through Qt's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libsndfile1, libpulse0, libcups2, qt6-wayland, sound-theme-freedesktop")
# A print server and a sound server are the machine's own choice.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
