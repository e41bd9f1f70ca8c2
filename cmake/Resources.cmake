# Win32 resources: genuine resource scripts (.rc) compiled with the platform's resource compiler
# (windres of MinGW-w64) into Win32 .res files, which are embedded in a target.  A constructor of
# the target's image registers them with the Win32 layer for that image, so FindResourceExA,
# LoadStringA and the dialog functions find them through the image's HMODULE (NULL for the
# executable).
#
#   tovak_add_resources(<target> <file.rc>... [INCLUDE_DIRS <dir>...])
#
# The target is an executable, a shared or module library, or an object library that ends up in
# one of those; it is linked with the layer.  Each script is preprocessed with its own folder and
# the INCLUDE_DIRS first, then MinGW's headers (so that <windows.h> gives the resource compiler's
# constants: WS_*, DS_*, IDOK ...), then the layer's include folder.  "#pragma code_page(N)" in a
# script sets the code page of the narrow strings that follow.  A script is compiled again when
# it or any file it includes changes.  Paths must not contain spaces or quotes (windres hands the
# preprocessor a command line).

if(WIN32)
  # The Windows build: each script becomes a resource object of the image (CMake's RC language,
  # windres), preprocessed with its own folder and the INCLUDE_DIRS first, then MinGW's headers.
  enable_language(RC)
  function(tovak_add_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDE_DIRS")
    foreach(rc IN LISTS arg_UNPARSED_ARGUMENTS)
      get_filename_component(rc_path "${rc}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      get_filename_component(rc_dir "${rc_path}" DIRECTORY)
      set(dirs "${rc_dir}")
      foreach(dir IN LISTS arg_INCLUDE_DIRS)
        get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND dirs "${dir}")
      endforeach()
      target_sources(${target} PRIVATE "${rc_path}")
      set_property(SOURCE "${rc_path}" TARGET_DIRECTORY ${target} APPEND PROPERTY INCLUDE_DIRECTORIES ${dirs})
    endforeach()
  endfunction()
  return()
endif()

find_program(TOVAK_WINDRES NAMES i686-w64-mingw32-windres
             DOC "Resource compiler (windres of binutils-mingw-w64-i686)")
set(TOVAK_RESOURCES_LAYER_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/../compat/win32/include")

function(tovak_add_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDE_DIRS")
  if(NOT TOVAK_WINDRES)
    message(FATAL_ERROR "tovak_add_resources: i686-w64-mingw32-windres not found "
                        "(Debian packages binutils-mingw-w64-i686 and gcc-mingw-w64-i686)")
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    message(FATAL_ERROR "tovak_add_resources: ${target} is a ${type}; resources belong to an "
                        "executable or a shared library")
  endif()
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tovak_add_resources: no resource scripts for ${target}")
  endif()

  # Several calls for one target each make their own set of .res files.
  get_property(call TARGET ${target} PROPERTY TOVAK_RESOURCE_CALLS)
  if(NOT call)
    set(call 0)
  endif()
  math(EXPR next "${call} + 1")
  set_property(TARGET ${target} PROPERTY TOVAK_RESOURCE_CALLS ${next})

  string(MAKE_C_IDENTIFIER "${target}_${call}" ident)
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}/${target}.res")
  file(REAL_PATH "${TOVAK_RESOURCES_LAYER_INCLUDE}" layer_include)
  set(include_args "")
  foreach(dir IN LISTS arg_INCLUDE_DIRS)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND include_args -I "${dir}")
  endforeach()

  set(res_files "")
  set(blocks "")
  set(register "")
  set(unregister "")
  set(index 0)
  foreach(rc IN LISTS arg_UNPARSED_ARGUMENTS)
    get_filename_component(rc_path "${rc}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(rc_dir "${rc_path}" DIRECTORY)
    get_filename_component(rc_name "${rc_path}" NAME_WE)
    set(res "${outdir}/${call}_${index}_${rc_name}.res")
    if(res MATCHES "[ \"\\\\]" OR rc_path MATCHES "[ \"\\\\]")
      message(FATAL_ERROR "tovak_add_resources: ${rc_path} or ${res} has a space, quote or backslash")
    endif()
    add_custom_command(
      OUTPUT "${res}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${outdir}"
      COMMAND "${TOVAK_WINDRES}" --input-format=rc --output-format=res
              -I "${rc_dir}" ${include_args}
              "--preprocessor-arg=-idirafter" "--preprocessor-arg=${layer_include}"
              "--preprocessor-arg=-MD" "--preprocessor-arg=-MF" "--preprocessor-arg=${res}.d"
              "--preprocessor-arg=-MT" "--preprocessor-arg=${res}"
              -i "${rc_path}" -o "${res}"
      DEPENDS "${rc_path}"
      DEPFILE "${res}.d"
      COMMENT "Compiling resource script ${rc}"
      VERBATIM)
    list(APPEND res_files "${res}")
    set(sym "w32res_${ident}_${index}")
    string(APPEND blocks
      "asm(\".pushsection .rodata.w32res,\\\"a\\\"\\n\"\n"
      "    \".balign 4\\n\"\n"
      "    \".globl ${sym}\\n.hidden ${sym}\\n${sym}:\\n\"\n"
      "    \".incbin \\\"${res}\\\"\\n\"\n"
      "    \".globl ${sym}_end\\n.hidden ${sym}_end\\n${sym}_end:\\n\"\n"
      "    \".popsection\\n\");\n"
      "extern \"C\" const unsigned char ${sym}[] __attribute__((visibility(\"hidden\")));\n"
      "extern \"C\" const unsigned char ${sym}_end[] __attribute__((visibility(\"hidden\")));\n")
    string(APPEND register "  W32RegisterResources(${sym}, size_t(${sym}_end - ${sym}), ${sym});\n")
    string(APPEND unregister "  W32UnregisterResources(${sym});\n")
    math(EXPR index "${index} + 1")
  endforeach()

  set(embed "${outdir}/${call}_embed.cpp")
  file(WRITE "${embed}.tmp"
"// Generated by tovak_add_resources for ${target}; do not edit.
// The .res files of the target's resource scripts, registered for the image that holds them.
#include <w32layer.h>

${blocks}
__attribute__((constructor(101))) static void RegisterResources_${ident}() {
${register}}

__attribute__((destructor(101))) static void UnregisterResources_${ident}() {
${unregister}}
")
  file(COPY_FILE "${embed}.tmp" "${embed}" ONLY_IF_DIFFERENT)
  target_sources(${target} PRIVATE "${embed}")
  set_source_files_properties("${embed}" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${res_files}")
  add_custom_target(${ident}_resources DEPENDS ${res_files})
  add_dependencies(${target} ${ident}_resources)
  if(NOT type STREQUAL "OBJECT_LIBRARY")
    set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES w32)
  else()
    target_include_directories(${target} PRIVATE "${layer_include}")
  endif()
endfunction()
