# A layer reaches no further than it should: its sources include nothing FORBIDDEN, and its
# program links no platform library (SDL, Xlib), nor any other that LINKED names.
#   LAYER      what the layer is, for the report
#   SOURCES    its sources, as globs (a list)
#   FORBIDDEN  a regular expression for the includes it must not have
#   PROGRAM    a program built of the layer alone
#   LINKED     a regular expression for the shared libraries it must not link (SDL|libX11
#              unless given)
if(NOT DEFINED LINKED)
  set(LINKED "SDL|libX11")
endif()
file(GLOB sources ${SOURCES})
if(NOT sources)
  message(FATAL_ERROR "${LAYER}: no sources match ${SOURCES}")
endif()
set(failures "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "${FORBIDDEN}")
      string(APPEND failures "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  string(APPEND failures "\n  ldd ${PROGRAM} failed")
elseif(libraries MATCHES "${LINKED}")
  string(APPEND failures "\n  ${PROGRAM} links ${CMAKE_MATCH_0}:\n${libraries}")
endif()
if(failures)
  message(FATAL_ERROR "${LAYER} reaches too far:${failures}")
endif()
