# SPDX-License-Identifier: GPL-3.0-or-later
# The programs the build runs to make sources, and the one helper that declares them:
#
#   vornaby_build_tool(NAME LAYER [SOURCES file...] [LIBRARIES library...])
#
# Every tool is src/LAYER/tools/NAME.cpp (a layer's library takes only the files of its own
# folder, so a tool is never part of one). SOURCES, paths under src/, are compiled into the
# tool: such a tool stands alone and is built for the build machine in every build, as a
# target of the project or, when the project is cross-compiled (the web edition), by the
# project of cmake/host_tools, so that it runs as an ordinary program. LIBRARIES are the
# project's libraries the tool links; a cross build compiles those for the target machine
# only, so such a tool exists in native builds alone, which are the only ones that use what it
# makes. Where a tool exists, ${NAME_command} runs it in a custom command and ${NAME_depends}
# is what that command depends on.
#
# Included by cmake/host_tools.cmake for the project, and by cmake/host_tools/CMakeLists.txt.
cmake_path(SET vornaby_tools_root NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/..")

function(vornaby_build_tool name layer)
  cmake_parse_arguments(PARSE_ARGV 2 tool "" "" "SOURCES;LIBRARIES")
  if(tool_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vornaby_build_tool(${name}): unexpected ${tool_UNPARSED_ARGUMENTS}")
  endif()
  set(host_project OFF)
  if(PROJECT_NAME STREQUAL "vornaby_host_tools")
    set(host_project ON)
  endif()
  if(tool_LIBRARIES AND (host_project OR CMAKE_CROSSCOMPILING))
    if(CMAKE_CROSSCOMPILING AND NOT VORNABY_CORE_ONLY)
      message(FATAL_ERROR "${name} links the project's libraries, so it runs only in a native build, "
                          "and a cross build is of the portable core (VORNABY_CORE_ONLY, VORNABY_WEB)")
    endif()
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(${name}_command ${vornaby_host_tools_dir}/${name} PARENT_SCOPE)
    set(${name}_depends host_tools PARENT_SCOPE)
    set_property(GLOBAL APPEND PROPERTY vornaby_host_tool_files ${vornaby_host_tools_dir}/${name})
    return()
  endif()

  list(TRANSFORM tool_SOURCES PREPEND ${vornaby_tools_root}/src/)
  # The project of the host tools builds them all; in the project a tool is built when a
  # custom command needs it.
  if(host_project)
    add_executable(${name} ${vornaby_tools_root}/src/${layer}/tools/${name}.cpp ${tool_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${vornaby_tools_root}/src/${layer}/tools/${name}.cpp ${tool_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
    set(${name}_command ${name} PARENT_SCOPE)
    set(${name}_depends ${name} PARENT_SCOPE)
  endif()
  target_include_directories(${name} PRIVATE ${vornaby_tools_root}/src)
  target_link_libraries(${name} PRIVATE ${tool_LIBRARIES})
endfunction()

# The band-limited step table (src/dsp/blep.h).
vornaby_build_tool(blep_table_gen dsp SOURCES dsp/blep.cpp)
# The VGA font's glyphs (cmake/vga_font.cmake).
vornaby_build_tool(vga_font_tool vga SOURCES vga/cp437.cpp)
# The order of parallel renders: every routine's edges, counter 2 loads and length, counted
# by running them all (src/cli/render_costs.h); only the desktop program renders in parallel.
vornaby_build_tool(render_cost_gen cli LIBRARIES vornaby_session)
# The icon of the desktop's menu entry, drawn from the demo's main screen (cmake/package.cmake);
# only the desktop program is packaged.
if(NOT VORNABY_CORE_ONLY)
  vornaby_build_tool(vornaby_icon_tool cli LIBRARIES vornaby_session vornaby_picture)
endif()
