// Playing a replay back on a real port.
#include "platform/driver/playback.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

constexpr Integer escape = 27;

}  // namespace

// The box of the game as the inner port shows it, closed at the recording's time; the
// player's keys and clicks do not reach it, Esc stops the playback.
class PlaybackBox final : public BoxView {
 public:
  PlaybackBox(PlaybackPort& port, std::unique_ptr<BoxView> view, Milliseconds closes)
      : port_(port), view_(std::move(view)), closes_(closes) {}

  MessageBox* rules() override { return nullptr; }  // the player's input does not reach it
  bool paint() override { return view_->paint(); }

  std::optional<Input> next() override {
    while (true) {
      const Milliseconds now = port_.inner_.now();
      if (now >= closes_) return Input{.kind = Input::Kind::close, .arrival = now};
      port_.inner_.wait(static_cast<int>(std::min<Milliseconds>(closes_ - now, INT_MAX)));
      while (const auto input = port_.from_player()) {
        if (input->kind == Input::Kind::close) return input;
        if (input->kind == Input::Kind::exposed) {
          port_.inner_.present();  // the game's window, or the box's: both are drawn again
          return input;
        }
      }
    }
  }

 private:
  PlaybackPort& port_;
  std::unique_ptr<BoxView> view_;
  Milliseconds closes_;
};

Milliseconds PlaybackPort::clock(Milliseconds at) const {
  const Milliseconds start = runtime_ != nullptr ? runtime_->started().value_or(0) : 0;
  return start + at;
}

Milliseconds PlaybackPort::now() {
  const Milliseconds now = inner_.now();
  const auto due = next_due();
  return due ? std::min(now, *due) : now;
}

// The next thing the recording does: a key, a box's closing not seen (the game showed no box
// by then), or the close that ended it.
std::optional<Milliseconds> PlaybackPort::next_due() const {
  if (runtime_ == nullptr || !runtime_->started() || stopped_ || closed_) return std::nullopt;
  if (next_ < replay_.events.size()) return clock(replay_.events[next_].at);
  if (replay_.ending == replay::Ending::closed) return clock(replay_.end);
  return std::nullopt;
}

void PlaybackPort::wait(int timeout) {
  if (const auto due = next_due()) {
    const auto until = std::clamp<Milliseconds>(*due - inner_.now(), 0, INT_MAX);
    timeout = timeout < 0 ? static_cast<int>(until) : std::min(timeout, static_cast<int>(until));
  }
  inner_.wait(timeout);
}

std::optional<Input> PlaybackPort::from_player() {
  while (auto input = inner_.take()) {
    switch (input->kind) {
      case Input::Kind::key_down:
        if (input->key != escape) break;  // the player's keys are not the game's
        [[fallthrough]];
      case Input::Kind::close:
        stopped_ = true;
        return Input{.kind = Input::Kind::close, .arrival = input->arrival};
      case Input::Kind::key_up:
      case Input::Kind::pointer_pressed:
      case Input::Kind::pointer_moved:
      case Input::Kind::pointer_released:
        break;
      default:
        return input;
    }
  }
  return std::nullopt;
}

std::optional<Input> PlaybackPort::take() {
  if (auto input = from_player()) return input;
  const auto due = next_due();
  if (!due || *due > inner_.now()) return std::nullopt;
  if (next_ >= replay_.events.size()) {
    closed_ = true;  // the recording ended with the window closed
    return Input{.kind = Input::Kind::close, .arrival = *due};
  }
  const replay::Event& event = replay_.events[next_++];
  if (event.kind == replay::Event::Kind::box) {
    // A box the game has not shown by the time it closed in the recording: passed by.
    disagreements_.push_back("the recording closes a box at " + replay::ms(event.at) +
                             " that the game does not show");
    return take();
  }
  return Input{
      .kind = Input::Kind::key_down, .arrival = *due, .key = event.code, .shift = event.shift};
}

Milliseconds PlaybackPort::box_closes() {
  ++boxes_;
  while (next_ < replay_.events.size()) {
    const replay::Event& event = replay_.events[next_++];
    if (event.kind == replay::Event::Kind::box) return clock(event.at);
    disagreements_.push_back("the game shows a box before the recording's key at " +
                             replay::ms(event.at));
  }
  disagreements_.push_back("the game shows a box that the recording does not have");
  return inner_.now();  // this one closes at once
}

replay::Replayed PlaybackPort::replayed() {
  replay::Replayed played{.closed = closed_, .boxes = boxes_, .disagreements = disagreements_};
  if (const Runtime* runtime = runtime_; runtime != nullptr) {
    played.ended = runtime->ended();
    played.status = runtime->exit_status();
    played.end = std::max<Milliseconds>(inner_.now() - clock(0), 0);
  }
  if (next_ < replay_.events.size()) {
    played.disagreements.push_back(
        "the game ended before the recording's " +
        std::string(replay_.events[next_].kind == replay::Event::Kind::key ? "key" : "box") +
        " at " + replay::ms(replay_.events[next_].at));
  }
  return played;
}

std::unique_ptr<BoxView> PlaybackPort::open_box(const std::string& text) {
  auto view = inner_.open_box(text);
  if (stopped_) {
    ++boxes_;
    return std::make_unique<PlaybackBox>(*this, std::move(view), inner_.now());
  }
  return std::make_unique<PlaybackBox>(*this, std::move(view), box_closes());
}

}  // namespace platform
