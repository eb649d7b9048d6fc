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

# The script ABI fingerprint. Every script carries it and the runner refuses
# a script whose fingerprint is not the app's before any of its code runs.
# It hashes every header under the folders that cross the script boundary
# (found by glob, so a new header cannot be left out) and the compiler's ABI
# identity: compiler and version, target, standard library and the flags and
# definitions that change layouts (sanitizers, library assertions, -D, ...).
# The build writes it to ${SCRIPT_ABI_FINGERPRINT_FILE} for packaging, and to
# the generated header game/fingerprint.hpp for the code.
set(SCRIPT_ABI_ROOTS ${PROJECT_SOURCE_DIR}/engine/include ${PROJECT_SOURCE_DIR}/package/include)
set(SCRIPT_ABI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(SCRIPT_ABI_FINGERPRINT_FILE ${SCRIPT_ABI_GENERATED_DIR}/script_abi_fingerprint.txt)

function(_script_abi_identity out)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  get_directory_property(options DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
  get_directory_property(definitions DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_DEFINITIONS)
  list(APPEND flags ${options})
  foreach(d ${definitions})
    list(APPEND flags -D${d})
  endforeach()
  set(abi_flags -std=c++${CMAKE_CXX_STANDARD})
  foreach(f ${flags})
    if(f MATCHES "^-([DU]|f(no-)?sanitize=|m|std=|stdlib=|f(no-)?rtti$|f(no-)?exceptions$|fabi-version|fpack-struct|fshort-|f(un)?signed-char|include)")
      list(APPEND abi_flags ${f})
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE target OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(probe ${CMAKE_BINARY_DIR}/generated/abi_probe.cpp)
  file(WRITE ${probe} "#include <cstddef>\n#include <memory>\n#include <string>\n")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${abi_flags} -dM -E -x c++ ${probe}
    OUTPUT_VARIABLE macros RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "script ABI fingerprint: the compiler's predefined macros could not be read")
  endif()
  string(REGEX MATCHALL
    "#define (__GLIBCXX__|_GLIBCXX_RELEASE|_GLIBCXX_USE_CXX11_ABI|_GLIBCXX_ASSERTIONS|_GLIBCXX_DEBUG|_GLIBCXX_DEBUG_PEDANTIC|_GLIBCXX_SANITIZE[A-Z_]*|_LIBCPP_VERSION|_LIBCPP_ABI_[A-Z_]*|_LIBCPP_HARDENING_MODE|__SANITIZE_[A-Z_]*|__GXX_ABI_VERSION|__cplusplus|__SIZEOF_[A-Z0-9_]*|__BIGGEST_ALIGNMENT__|__STDCPP_DEFAULT_NEW_ALIGNMENT__|__CHAR_UNSIGNED__|_FILE_OFFSET_BITS|_TIME_BITS|__BYTE_ORDER__|__LP64__|__GXX_RTTI|__EXCEPTIONS)[ ][^\n]*"
    lines "${macros}")
  list(SORT lines)
  list(JOIN lines "\n" lines)
  list(JOIN abi_flags " " abi_flags)
  set(${out} "compiler ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}
target ${target}
flags ${abi_flags}
${lines}
" PARENT_SCOPE)
endfunction()

# add_script_fingerprint(<target> <generated dir> [CHANGED_HEADER <path> APPENDED <text>])
# A target that keeps <generated dir>/game/fingerprint.hpp and
# <generated dir>/script_abi_fingerprint.txt up to date. CHANGED_HEADER (a
# path below its root, "game/globals.hpp") gives the fingerprint as if that
# header ended in APPENDED.
function(add_script_fingerprint target dir)
  cmake_parse_arguments(F "" "CHANGED_HEADER;APPENDED" "" ${ARGN})
  set(identity ${CMAKE_BINARY_DIR}/generated/script_abi_identity.txt)
  _script_abi_identity(text)
  file(CONFIGURE OUTPUT ${identity} CONTENT "${text}")
  set(headers)
  foreach(root ${SCRIPT_ABI_ROOTS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/*.hpp ${root}/*.h)
    list(APPEND headers ${found})
  endforeach()
  # The list itself is an input: a header removed changes it.
  list(JOIN headers "\n" listed)
  file(CONFIGURE OUTPUT ${dir}/script_abi_headers.txt CONTENT "${listed}\n")
  string(REPLACE ";" "|" roots "${SCRIPT_ABI_ROOTS}")
  set(extra)
  if(DEFINED F_CHANGED_HEADER)
    set(extra "-DCHANGED_HEADER=${F_CHANGED_HEADER}" "-DAPPENDED=${F_APPENDED}")
  endif()
  set(script ${PROJECT_SOURCE_DIR}/cmake/fingerprint.cmake)
  add_custom_command(
    OUTPUT ${dir}/game/fingerprint.hpp ${dir}/script_abi_fingerprint.txt
    COMMAND ${CMAKE_COMMAND} "-DROOTS=${roots}" -DIDENTITY=${identity}
            -DOUT_HEADER=${dir}/game/fingerprint.hpp -DOUT_TEXT=${dir}/script_abi_fingerprint.txt
            ${extra} -P ${script}
    DEPENDS ${headers} ${dir}/script_abi_headers.txt ${identity} ${script}
    COMMENT "Script ABI fingerprint (${target})"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${dir}/game/fingerprint.hpp ${dir}/script_abi_fingerprint.txt)
endfunction()
