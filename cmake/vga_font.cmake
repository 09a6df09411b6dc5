# SPDX-License-Identifier: GPL-3.0-or-later
# The VGA text font, taken at build time from the VGA BIOS image of Debian's seabios package
# and checked against the unifont package (scripts/install-deps brings both).
set(VORNABY_VGA_BIOS /usr/share/seabios/vgabios-isavga.bin CACHE FILEPATH
    "VGA BIOS image whose 8x16 font the VGA picture uses (Debian package seabios)")
set(VORNABY_UNIFONT /usr/share/unifont/unifont.hex CACHE FILEPATH
    "unifont hex file the VGA font's box-drawing characters are checked against (Debian package unifont)")
foreach(file VORNABY_VGA_BIOS VORNABY_UNIFONT)
  if(NOT EXISTS ${${file}})
    message(FATAL_ERROR "${${file}} is missing: run scripts/install-deps (packages seabios and unifont) "
                        "or set ${file}")
  endif()
endforeach()

set(vga_font_header ${PROJECT_BINARY_DIR}/generated/vga/font_glyphs.h)
add_custom_command(
  OUTPUT ${vga_font_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/vga
  COMMAND ${vga_font_tool_command} ${VORNABY_VGA_BIOS} ${VORNABY_UNIFONT} ${vga_font_header}
  DEPENDS ${vga_font_tool_depends} ${VORNABY_VGA_BIOS} ${VORNABY_UNIFONT}
  COMMENT "Taking the 8x16 VGA font out of ${VORNABY_VGA_BIOS}"
  VERBATIM)
target_sources(vornaby_vga PRIVATE ${vga_font_header})
target_include_directories(vornaby_vga PRIVATE ${PROJECT_BINARY_DIR}/generated)
