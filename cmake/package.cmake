# SPDX-License-Identifier: GPL-3.0-or-later
# Installation in the usual places and the Debian package made from it by `cpack -G DEB`.
include(GNUInstallDirs)

install(TARGETS vornaby RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian keeps man pages compressed; gzip -n leaves out the time, so the file is reproducible.
set(man_page ${PROJECT_BINARY_DIR}/vornaby.1)
add_custom_command(
  OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/vornaby.1 ${man_page}
  COMMAND gzip -9nf ${man_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/vornaby.1
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Where the project is found and who answers for the package: names under the reserved
# .invalid domain until the project has one of its own, so that none is somebody else's.
set(VORNABY_HOMEPAGE "https://vornaby.invalid" CACHE STRING "The project's web address (AppStream)")
set(VORNABY_CONTACT "Vornaby developers <developers@vornaby.invalid>" CACHE STRING
    "The package's maintainer: a name and an e-mail address")
# The AppStream id is the web address's host backwards, then the program's name.
string(REGEX REPLACE "^[a-z]+://([^/]+).*$" "\\1" homepage_host "${VORNABY_HOMEPAGE}")
string(REPLACE "." ";" host_parts "${homepage_host}")
list(REVERSE host_parts)
list(JOIN host_parts "." VORNABY_APPSTREAM_ID)
string(APPEND VORNABY_APPSTREAM_ID ".vornaby")
# The date of this version, in the metadata and the package's changelog.
set(VORNABY_RELEASE_DATE 2027-01-02)
set(VORNABY_RELEASE_DATE_RFC2822 "Sat, 02 Jan 2027 00:00:00 +0000")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

# The window edition in the desktop's menus: its entry, its icon at the usual sizes (drawn by
# the build from the demo's own screen) and the AppStream metadata software centres show.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/icons/hicolor/256x256/apps/vornaby.png
  COMMAND vornaby_icon_tool ${PROJECT_BINARY_DIR}/icons
  DEPENDS vornaby_icon_tool
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${PROJECT_BINARY_DIR}/icons/hicolor/256x256/apps/vornaby.png)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES data/vornaby.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(data/vornaby.metainfo.xml.in ${PROJECT_BINARY_DIR}/${VORNABY_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VORNABY_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The documents keep the layout of the source tree, docs/ under the README, so that its links
# and pictures resolve; the two that point out of it (the licence, the manual's source) are
# pointed at what is installed instead.
file(RELATIVE_PATH man_from_doc ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/vornaby.1.gz)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/installed/README.md
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${PROJECT_BINARY_DIR}/installed/README.md
          -DMAN=${man_from_doc} -P ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake
  VERBATIM)
add_custom_target(installed_readme ALL DEPENDS ${PROJECT_BINARY_DIR}/installed/README.md)
install(FILES ${PROJECT_BINARY_DIR}/installed/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian's changelog of the package, compressed as Debian keeps it.
configure_file(data/changelog.Debian.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/changelog.Debian > ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The machine-readable list of the licences of all the package holds, where Debian wants it.
install(FILES cmake/debian-copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# ncurses, libpng and zlib are linked in on purpose (see CMakeLists.txt); lintian is told so.
install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vornaby)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "${VORNABY_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen 80 x 25 text-mode demo that plays 68 sound effects on the PC's
built-in speaker, on an emulated 486: an 8254 timer, the speaker gate, the BIOS
clock, keyboard and video services and a colour text screen, turned into sound
on the sound card and a picture in the terminal or in a window.
It also plays, renders to WAV or FLAC, draws the spectrogram of and traces each
effect from the command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# dpkg-shlibdeps (from dpkg-dev) reads the libraries the binary links and their lowest
# versions; without it, the Debian 12 packages of those libraries are named directly.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Loaded when a sound card or a window is opened, not linked, so dpkg-shlibdeps cannot see it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.16)")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libsdl2-2.0-0 (>= 2.0.16)")
endif()
include(CPack)
