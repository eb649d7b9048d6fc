# add_script(<target> <package path> <sources...>)
#
# A script is a shared object with the platform's extension (".so") that
# exports the script entry point. <package path> is its path inside a package
# without extension, e.g. "modules/SceneRouter" or "scenes/questionScreen".
# The built file lands in DebugDocs/<package path>.so of the launcher's
# resources, which is what the debug mode runs, and the target records the
# package path so that packaging can find it.
set_property(GLOBAL PROPERTY SHOWGAME_SCRIPTS "")

function(add_script target package_path)
  add_library(${target} MODULE ${ARGN})
  get_filename_component(dir ${package_path} DIRECTORY)
  get_filename_component(name ${package_path} NAME)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${DEBUG_DOCS_DIR}/${dir}
    SCRIPT_PACKAGE_PATH ${package_path})
  target_link_libraries(${target} PRIVATE game_common)
  set_property(GLOBAL APPEND PROPERTY SHOWGAME_SCRIPTS ${target})
endfunction()

define_property(TARGET PROPERTY SCRIPT_PACKAGE_PATH
  BRIEF_DOCS "path of a script inside its package, without extension"
  FULL_DOCS "path of a script inside its package, without extension")
