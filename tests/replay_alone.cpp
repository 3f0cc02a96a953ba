// The replay format built alone, on the runtime's core: a replay written and read back in
// memory, with nothing of a port, a file or a display linked in.
#include "platform/replay/replay.h"

int main() {
  using namespace platform::replay;
  const Replay replay{.version = "0.7.0",
                      .layout = "arrows",
                      .events = {{.kind = Event::Kind::key, .at = 1200, .code = 101},
                                 {.kind = Event::Kind::box, .at = 2500}},
                      .end = 2501,
                      .score = 4780};
  const Parsed text = parse(write(replay));
  const Parsed link = decode_compact(encode_compact(replay));
  return text.replay == replay && link.replay == replay ? 0 : 1;
}
