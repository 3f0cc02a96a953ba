# swivlet_embed(<target> NAMESPACE <ns> FILES <files...> [FETCHED <files...>])
# Turns each file into a byte array in a generated C++ source, reachable as
# <ns>::<stem>() returning std::span<const std::uint8_t>, declared in <target>.h. A FETCHED
# file's array is only room of its size, which the program fills when it first needs the
# file: <ns>::fetched() lists those files by name with their room.
function(swivlet_embed target)
  cmake_parse_arguments(ARG "" "NAMESPACE" "FILES;FETCHED" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embed)
  set(header ${out_dir}/${target}.h)
  set(decls "")
  set(sources "")
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(stem ${file} NAME_WE)
    set(src ${out_dir}/${stem}.cpp)
    add_custom_command(
      OUTPUT ${src}
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${file} -DOUT=${src}
              -DNAME=${stem} -DNAMESPACE=${ARG_NAMESPACE} -DHEADER=${target}.h
              -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${file} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
      COMMENT "Embedding ${file}")
    list(APPEND sources ${src})
    string(APPEND decls "std::span<const std::uint8_t> ${stem}();\n")
  endforeach()
  set(rooms "")
  set(externs "")
  foreach(file IN LISTS ARG_FETCHED)
    get_filename_component(stem ${file} NAME_WE)
    get_filename_component(name ${file} NAME)
    file(SIZE ${PROJECT_SOURCE_DIR}/${file} size)
    set(src ${out_dir}/${stem}.cpp)
    file(WRITE ${src}.in
      "// Generated: room for ${name}, fetched when first needed.\n#include \"${target}.h\"\n\n"
      "namespace ${ARG_NAMESPACE} {\nstd::uint8_t ${stem}_room[${size}];\n"
      "std::span<const std::uint8_t> ${stem}() { return ${stem}_room; }\n}  // namespace ${ARG_NAMESPACE}\n")
    configure_file(${src}.in ${src} COPYONLY)
    list(APPEND sources ${src})
    string(APPEND decls "std::span<const std::uint8_t> ${stem}();\n")
    string(APPEND externs "extern std::uint8_t ${stem}_room[${size}];\n")
    string(APPEND rooms "{\"${name}\", ${stem}_room},\n")
  endforeach()
  set(table ${out_dir}/${target}_fetched.cpp)
  if(rooms STREQUAL "")
    set(body "std::span<const Fetched> fetched() { return {}; }\n")
  else()
    set(body "${externs}namespace {\nconst Fetched rooms[] = {\n${rooms}};\n}  // namespace\n"
             "std::span<const Fetched> fetched() { return rooms; }\n")
  endif()
  file(WRITE ${table}.in "// Generated: the files fetched when first needed.\n#include \"${target}.h\"\n\n"
    "namespace ${ARG_NAMESPACE} {\n${body}}  // namespace ${ARG_NAMESPACE}\n")
  configure_file(${table}.in ${table} COPYONLY)
  list(APPEND sources ${table})
  file(WRITE ${header}.in
    "// Generated: the embedded asset files.\n#pragma once\n#include <cstdint>\n#include <span>\n\n"
    "namespace ${ARG_NAMESPACE} {\n${decls}\n"
    "// A file fetched when first needed: its name and the room its bytes go into.\n"
    "struct Fetched {\n  const char* name;\n  std::span<std::uint8_t> room;\n};\n"
    "std::span<const Fetched> fetched();\n}  // namespace ${ARG_NAMESPACE}\n")
  configure_file(${header}.in ${header} COPYONLY)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
