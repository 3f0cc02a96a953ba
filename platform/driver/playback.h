// Playing a replay back on a real port: the recorded keys reach the game at their own times,
// in place of the player's, and each box closes when it closed in the recording.
//
// A port in front of another: the window, its frames, its boxes and its clock are the inner
// port's; only the input differs. The player's keys are ignored, except Esc, which stops the
// playback (the game is closed, as by the window manager); the window's other input (its
// close, being uncovered) passes as it comes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver/driver.h"
#include "platform/replay/replay.h"
#include "platform/replay/verdict.h"

namespace platform {

class PlaybackPort final : public Port {
 public:
  // `inner` and `replay` must outlive the port.
  PlaybackPort(Port& inner, const replay::Replay& replay) : inner_(inner), replay_(replay) {}

  // The runtime whose start the recorded times count from: the driver's over this port.
  void follow(const Runtime& runtime) { runtime_ = &runtime; }
  // Whether the player stopped the playback (Esc, or the window closed) before its end.
  [[nodiscard]] bool stopped() const { return stopped_; }
  // What the game did with the recording's input so far, for replay::judge once it has ended
  // (the program's end and status are the runtime's to tell).
  [[nodiscard]] replay::Replayed replayed();

  // When the recording's next event falls due, on the clock; none when nothing more is due.
  // A loop that cannot sleep in wait() (the page's) wakes for it.
  [[nodiscard]] std::optional<Milliseconds> next_due() const;

  // The inner port's clock, held at the recording's next key until that key is taken: the
  // runtime never delivers a tick due after a key before the key, however late the loop.
  Milliseconds now() override;
  void wait(int timeout) override;
  [[nodiscard]] std::optional<Input> take() override;
  void open_window() override { inner_.open_window(); }
  void present() override { inner_.present(); }
  void beep() override { inner_.beep(); }
  [[nodiscard]] std::unique_ptr<BoxView> open_box(const std::string& text) override;
  void drop_keys() override { inner_.drop_keys(); }
  void handled(const Input& input) override { inner_.handled(input); }

 private:
  friend class PlaybackBox;

  // The player's input, filtered: none, or what passes (Esc becomes the close).
  [[nodiscard]] std::optional<Input> from_player();
  // The time on the clock of a time of the recording.
  [[nodiscard]] Milliseconds clock(Milliseconds at) const;
  // When the box now open closes: the recording's next box; the keys before it are passed.
  [[nodiscard]] Milliseconds box_closes();

  Port& inner_;
  const replay::Replay& replay_;
  const Runtime* runtime_ = nullptr;
  std::size_t next_ = 0;   // the recording's next event
  std::size_t boxes_ = 0;  // the boxes the game has shown
  std::vector<std::string> disagreements_;
  bool stopped_ = false;
  bool closed_ = false;  // the recording's close has been handed over
};

}  // namespace platform
