# The renderer and the driver, built alike by both toolchains (the desktop's and emscripten's).
#
#   swivlet_render_library(NAME FONTS <sources> LIBRARIES <libraries>)
#
# NAME is the renderer's library (platform/render/: bitmaps, blending, text, decoding, the
# box's drawing); FONTS the sources of the font lookup that this build hands it (the desktop's
# fontconfig child, the page's embedded faces), and LIBRARIES what those and the renderer
# link privately (FreeType, giflib, ...). It also makes swivlet_driver, the one loop over
# every port (platform/driver/), on that renderer.
function(swivlet_render_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FONTS;LIBRARIES")
  set(render ${PROJECT_SOURCE_DIR}/platform/render)
  add_library(${name} STATIC ${render}/image.cpp ${render}/render.cpp ${render}/decode.cpp
                             ${render}/message_box.cpp ${arg_FONTS})
  target_link_libraries(${name} PUBLIC swivlet_runtime PRIVATE ${arg_LIBRARIES})
  add_library(swivlet_driver STATIC ${PROJECT_SOURCE_DIR}/platform/driver/driver.cpp)
  target_link_libraries(swivlet_driver PUBLIC ${name})
endfunction()
