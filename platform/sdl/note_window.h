// The Num Lock note on SDL: a few words beside the game's window when a keypad key comes
// with Num Lock off, which the game ignores (platform/render/note.h draws them).
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>

#include "platform/core/types.h"
#include "platform/render/face.h"

namespace platform {

// On X11 the note is a window of its own that no window manager handles (override-redirect,
// typed as a tooltip), mapped without SDL's show, which would give it the focus where no
// window manager runs, and with no input region: the game's window keeps the focus and
// every key, and a click goes through to what lies below. Where no such window can be made
// (another video driver, such as Wayland's), the words go once to stderr instead.
class NumLockNote {
 public:
  // How long the note stays after the last keypad key with Num Lock off.
  static constexpr Milliseconds shown_for = 5000;

  // `faces` must outlive the note; `scale` is the game's window's (the note takes the
  // largest up to it at which it fits on the screen).
  NumLockNote(FaceSource& faces, int scale);
  ~NumLockNote();
  NumLockNote(const NumLockNote&) = delete;
  NumLockNote& operator=(const NumLockNote&) = delete;

  // A key went down at `now` on the game's window `owner` with these modifiers (Num Lock as
  // the X server had it): a keypad key with Num Lock off shows the note for shown_for from
  // now, a keypad key with Num Lock on takes it away; every other key leaves it as it is.
  void key_down(SDL_Window* owner, SDL_Scancode scancode, Uint16 modifiers, Milliseconds now);
  // Takes the note away at once (a box is about to open).
  void hide();
  // How long the loop may sleep, at most `timeout` (-1: no limit), for the note to go in time.
  [[nodiscard]] int timeout(int timeout, Milliseconds now) const;
  // Takes the note away once its time is up.
  void tick(Milliseconds now);
  // Whether the event is the note's own (its window's exposure, a pointer over it): handled
  // here, it is no input of the game's.
  [[nodiscard]] bool take(const SDL_Event& event);

  [[nodiscard]] bool shown() const;

 private:
  struct Window;
  void show(SDL_Window* owner);

  FaceSource& faces_;
  int scale_;
  std::unique_ptr<Window> window_;  // made at the first note
  bool failed_ = false;             // no note window can be made: the words went to stderr
  std::optional<Milliseconds> until_;
};

}  // namespace platform
