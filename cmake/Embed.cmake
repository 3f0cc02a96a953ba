# swivlet_embed(<target> NAMESPACE <ns> FILES <files...>)
# Turns each file into a byte array in a generated C++ source, reachable as
# <ns>::<stem>() returning std::span<const std::uint8_t>, declared in <target>.h.
function(swivlet_embed target)
  cmake_parse_arguments(ARG "" "NAMESPACE" "FILES" ${ARGN})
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
  file(WRITE ${header}.in
    "// Generated: the embedded asset files.\n#pragma once\n#include <cstdint>\n#include <span>\n\n"
    "namespace ${ARG_NAMESPACE} {\n${decls}}  // namespace ${ARG_NAMESPACE}\n")
  configure_file(${header}.in ${header} COPYONLY)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
