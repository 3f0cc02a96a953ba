# The renderer, the decoder, the bitmaps and the headless backend are plain C++ on FreeType,
# giflib, fontconfig and zlib: they include no SDL, and the headless render tool links none.
file(GLOB sources ${SOURCE_DIR}/platform/render.* ${SOURCE_DIR}/platform/decode.*
     ${SOURCE_DIR}/platform/image.* ${SOURCE_DIR}/platform/message_box.*
     ${SOURCE_DIR}/platform/headless/*)
set(failures "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "SDL|X11")
      string(APPEND failures "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND ldd ${RENDER_TOOL} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  string(APPEND failures "\n  ldd ${RENDER_TOOL} failed")
elseif(libraries MATCHES "SDL|libX11")
  string(APPEND failures "\n  the headless render tool links a platform library:\n${libraries}")
endif()
if(failures)
  message(FATAL_ERROR "the renderer or the headless backend reaches for SDL:${failures}")
endif()
