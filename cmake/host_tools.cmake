# SPDX-License-Identifier: GPL-3.0-or-later
# The build-time tools (cmake/build_tools.cmake). For each NAME, ${NAME_command} runs it in
# a custom command and ${NAME_depends} is what that command depends on: natively the tool's
# own target; in a cross build a copy built for the build machine by cmake/host_tools (not
# the cross-compiled program through an emulator, which Debian's emcmake sets up with a node
# option today's node refuses).
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(vornaby_host_tools_dir ${PROJECT_BINARY_DIR}/host_tools)
  function(vornaby_build_tool name)
    set(${name}_command ${vornaby_host_tools_dir}/${name} PARENT_SCOPE)
    set(${name}_depends host_tools PARENT_SCOPE)
    set_property(GLOBAL APPEND PROPERTY vornaby_host_tool_files ${vornaby_host_tools_dir}/${name})
  endfunction()
  include(${CMAKE_CURRENT_LIST_DIR}/build_tools.cmake)
  get_property(tool_files GLOBAL PROPERTY vornaby_host_tool_files)
  ExternalProject_Add(host_tools
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/host_tools
    BINARY_DIR ${vornaby_host_tools_dir}
    CMAKE_ARGS -DVORNABY_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${tool_files})
else()
  function(vornaby_build_tool name)
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/src/)
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
    set(${name}_command ${name} PARENT_SCOPE)
    set(${name}_depends ${name} PARENT_SCOPE)
  endfunction()
  include(${CMAKE_CURRENT_LIST_DIR}/build_tools.cmake)
endif()
