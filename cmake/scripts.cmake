# add_script(<target> <package path> [OUTPUT_DIR <dir>] <sources...>)
#
# A script is a shared object with the platform's extension (".so") that
# exports the script entry point. <package path> is its path inside a package
# without extension, e.g. "modules/SceneRouter" or "scenes/questionScreen".
# The built file lands in DebugDocs/<package path>.so of the launcher's
# resources, which is what the debug mode runs, or in <dir>/<package path>.so
# when OUTPUT_DIR is given (a region's resources package); the target records
# the package path and the folder so that packaging can find it.
set_property(GLOBAL PROPERTY SHOWGAME_SCRIPTS "")

function(add_script target package_path)
  cmake_parse_arguments(S "" "OUTPUT_DIR" "" ${ARGN})
  if(NOT S_OUTPUT_DIR)
    set(S_OUTPUT_DIR ${DEBUG_DOCS_DIR})
  endif()
  add_library(${target} MODULE ${S_UNPARSED_ARGUMENTS})
  get_filename_component(dir ${package_path} DIRECTORY)
  get_filename_component(name ${package_path} NAME)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${S_OUTPUT_DIR}/${dir}
    SCRIPT_PACKAGE_PATH ${package_path}
    SCRIPT_OUTPUT_DIR ${S_OUTPUT_DIR})
  target_link_libraries(${target} PRIVATE game_common)
  set_property(GLOBAL APPEND PROPERTY SHOWGAME_SCRIPTS ${target})
endfunction()

define_property(TARGET PROPERTY SCRIPT_PACKAGE_PATH
  BRIEF_DOCS "path of a script inside its package, without extension"
  FULL_DOCS "path of a script inside its package, without extension")
define_property(TARGET PROPERTY SCRIPT_OUTPUT_DIR
  BRIEF_DOCS "root of the package folder that the built script lands in"
  FULL_DOCS "root of the package folder that the built script lands in")

# add_module_with_impl(<Name> <impl sources...>)
#
# A code-package module whose logic lives in package/modules/<Name>/ as an
# object library <Name>_impl (so tests and benchmarks can link it directly),
# with the script's entry point in <Name>/main.cpp.
function(add_module_with_impl name)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  list(TRANSFORM ARGN PREPEND ${dir}/ OUTPUT_VARIABLE sources)
  add_library(${name}_impl OBJECT ${sources})
  target_include_directories(${name}_impl PUBLIC ${dir})
  target_link_libraries(${name}_impl PUBLIC game_common)
  add_script(module_${name} modules/${name} ${dir}/main.cpp $<TARGET_OBJECTS:${name}_impl>)
  target_include_directories(module_${name} PRIVATE ${dir})
endfunction()
