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

if(CMAKE_CROSSCOMPILING)
  # A cross build (the web edition) runs a tool built for the build machine, not one of its
  # own targets through an emulator.
  include(ExternalProject)
  set(vga_font_tool ${PROJECT_BINARY_DIR}/host_tools/vga_font_tool)
  ExternalProject_Add(vga_font_tool_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host_tools
    BINARY_DIR ${PROJECT_BINARY_DIR}/host_tools
    CMAKE_ARGS -DVORNABY_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${vga_font_tool})
  set(vga_font_tool_target vga_font_tool_host)
else()
  add_executable(vga_font_tool ${PROJECT_SOURCE_DIR}/src/vga/font_tool/vga_font_tool.cpp
                               ${PROJECT_SOURCE_DIR}/src/vga/cp437.cpp)
  target_include_directories(vga_font_tool PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(vga_font_tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
  set(vga_font_tool vga_font_tool)
  set(vga_font_tool_target vga_font_tool)
endif()

set(vga_font_header ${PROJECT_BINARY_DIR}/generated/vga/font_glyphs.h)
add_custom_command(
  OUTPUT ${vga_font_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/vga
  COMMAND ${vga_font_tool} ${VORNABY_VGA_BIOS} ${VORNABY_UNIFONT} ${vga_font_header}
  DEPENDS ${vga_font_tool_target} ${VORNABY_VGA_BIOS} ${VORNABY_UNIFONT}
  COMMENT "Taking the 8x16 VGA font out of ${VORNABY_VGA_BIOS}"
  VERBATIM)
target_sources(vornaby_vga PRIVATE ${vga_font_header})
target_include_directories(vornaby_vga PRIVATE ${PROJECT_BINARY_DIR}/generated)
