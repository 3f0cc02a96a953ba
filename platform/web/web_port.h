// The browser's port: the form on the page's canvas, driven by the page's event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/form.h"
#include "platform/core/types.h"

namespace platform::web {

// What the page needs of the game for its replays (docs/replay.md).
struct GameReplays {
  std::string version;                        // the game's version
  std::function<Integer(const Form&)> score;  // the game's score
};

// Loads the form and shows its window on the page's canvas; from then on the page's timers
// and key events run the loop (swivlet_step), until the program ends and the page says that
// the game has ended and offers a new one, and the game's replay as a file and as a link.
// A page opened with a replay in its link (#replay=…) plays that replay back instead and,
// at its end, says whether it verifies; one that cannot be played back is said in a
// sentence, in place of the game. Throws PlatformError when the window cannot be drawn (no usable
// font).
void run_in_page(std::unique_ptr<Form> form, GameReplays replays);

// Ends the page with a failure of the platform itself, the reason shown on it.
void show_failure(const std::string& reason);

}  // namespace platform::web
