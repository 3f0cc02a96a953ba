# The renderer and the driver, built alike by both toolchains (the desktop's and emscripten's).
#
#   swivlet_render_library(NAME LIBRARIES <libraries>)
#
# NAME is the renderer's library (platform/render/: bitmaps, blending, text, decoding, the
# box's drawing), the same sources for every build: it has no font engine of its own, each
# backend hands its renderers a face source (platform/render/face.h). LIBRARIES is what the
# renderer links privately (giflib). It also makes swivlet_driver, the one loop over every
# port (platform/driver/), on that renderer.
function(swivlet_render_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES")
  set(render ${PROJECT_SOURCE_DIR}/platform/render)
  add_library(${name} STATIC ${render}/image.cpp ${render}/render.cpp ${render}/decode.cpp
                             ${render}/message_box.cpp ${render}/note.cpp)
  target_link_libraries(${name} PUBLIC swivlet_runtime PRIVATE ${arg_LIBRARIES})
  add_library(swivlet_driver STATIC ${PROJECT_SOURCE_DIR}/platform/driver/driver.cpp
                                    ${PROJECT_SOURCE_DIR}/platform/driver/playback.cpp)
  target_link_libraries(swivlet_driver PUBLIC ${name} swivlet_replay)
endfunction()
