# Build functions shared by the module folders.

# kelvo_resources(<target> <resource script>): compiles the script into a resource table that the
# target exports (KelvoResourceTable), with the PNG and other files it names embedded.
function(kelvo_resources target rcfile)
  get_filename_component(rc ${rcfile} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND kelvo-rc ${rc} ${out} ${out}.d
    DEPENDS kelvo-rc ${rc}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${rcfile}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/include)
endfunction()

# kelvo_resource_library(<name> <resource script>): a resource library at bin/zezivo/Kelvo/<name>.so.
function(kelvo_resource_library name rcfile)
  add_library(${name} MODULE)
  kelvo_resources(${name} ${rcfile})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${KELVO_RES_DIR})
endfunction()

# kelvo_addin(<name> SOURCES ... [RESOURCES <script>]): an add-in at bin/addins/<name>.so, with
# the shell built in. RESOURCES puts a resource table into the add-in itself.
function(kelvo_addin name)
  cmake_parse_arguments(A "" "RESOURCES;OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE kelvo_shell camhost kelvo_platform)
  if(A_RESOURCES)
    kelvo_resources(${name} ${A_RESOURCES})
  endif()
  if(NOT A_OUTPUT_DIRECTORY)
    set(A_OUTPUT_DIRECTORY ${KELVO_ADDIN_DIR})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY}
    BUILD_RPATH "${KELVO_BIN_DIR}")
endfunction()
