# SPDX-License-Identifier: GPL-3.0-or-later
# The programs the build runs to make sources, each from its files under src/. Included by
# the project, and by cmake/host_tools, which builds them for the build machine when the
# project is cross-compiled (the web edition), so that they run as ordinary programs.
vornaby_build_tool(blep_table_gen dsp/table_gen/blep_table_gen.cpp dsp/blep.cpp)
vornaby_build_tool(vga_font_tool vga/font_tool/vga_font_tool.cpp vga/cp437.cpp)
