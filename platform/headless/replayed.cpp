// A replay played back on the headless port's virtual clock.
#include "platform/headless/replayed.h"

#include <memory>

#include "platform/core/platform_error.h"
#include "platform/headless/headless_port.h"
#include "platform/render/face.h"
#include "platform/replay/verdict.h"

namespace platform {

using replay::ms;

namespace {

// Nothing is drawn: a replay is checked by what the game does, not by its pixels.
class NoFaces final : public FaceSource {
 public:
  std::unique_ptr<Face> open(const Font& /*font*/, int /*pixels*/, int /*scale*/) override {
    throw PlatformError("a replay played back headless draws nothing");
  }
};

}  // namespace

Replayed play_headless(Form& form, const replay::Replay& replay) {
  NoFaces faces;
  HeadlessPort port(faces);
  Replayed out;
  std::vector<Milliseconds> closings;
  for (const replay::Event& event : replay.events) {
    if (event.kind == replay::Event::Kind::box) closings.push_back(event.at);
  }
  port.on_message = [&](const std::string& /*text*/) {
    const std::size_t number = ++out.boxes;
    if (number > closings.size()) {
      out.disagreements.push_back("the game shows a box at " + ms(port.now()) +
                                  " that the recording does not have");
      return;  // closed at once
    }
    const Milliseconds closes = closings[number - 1];
    if (closes < port.now()) {
      out.disagreements.push_back("box " + std::to_string(number) + " opens at " + ms(port.now()) +
                                  ", after the recording closed it at " + ms(closes));
      return;
    }
    port.advance(closes - port.now());  // while a box is open only the time passes
  };
  port.load(form);
  std::size_t boxes_before = 0;  // the recording's boxes among the events passed
  for (const replay::Event& event : replay.events) {
    if (port.ended()) {
      if (event.kind == replay::Event::Kind::key) {
        out.disagreements.push_back("the game ended at " + ms(out.end) +
                                    ", before the recording's key at " + ms(event.at));
        break;
      }
      continue;
    }
    if (event.at > port.now()) port.advance(event.at - port.now());
    if (!port.ended()) out.end = port.now();
    if (event.kind == replay::Event::Kind::box) {
      // By its closing time the game must have shown it.
      if (out.boxes <= boxes_before && !port.ended()) {
        out.disagreements.push_back("the recording closes a box at " + ms(event.at) +
                                    " that the game does not show");
      }
      ++boxes_before;
      continue;
    }
    port.press(event.code, event.shift);
  }
  if (!port.ended() && replay.end > port.now()) port.advance(replay.end - port.now());
  if (!port.ended() && replay.ending == replay::Ending::closed) {
    port.close();  // as the window's close did: the ticks due by then come first
    out.closed = true;
  }
  out.ended = port.ended();
  out.end = port.now();
  out.status = port.exit_status();
  return out;  // the port lets the form go; the caller reads its state
}

Verdict verify(Form& form, const replay::Replay& replay,
               const std::function<Integer(const Form&)>& score) {
  const Replayed played = play_headless(form, replay);
  return replay::judge(replay, played, score(form));
}

}  // namespace platform
