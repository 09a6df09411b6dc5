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

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The machine-readable list of the licences of all the package holds, where Debian wants it.
install(FILES cmake/debian-copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# ncurses, libpng and zlib are linked in on purpose (see CMakeLists.txt); lintian is told so.
install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vornaby)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "Vornaby developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen 80 x 25 text-mode demo that plays 68 sound effects on the PC's built-in speaker, on an \
emulated 486: an 8254 timer, the speaker gate, the BIOS clock, keyboard and video services and a colour \
text screen, turned into sound on the sound card and a picture in the terminal. It also plays, renders to WAV or FLAC, draws the spectrogram of and \
traces each effect from the command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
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
