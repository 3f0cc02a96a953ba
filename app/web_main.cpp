// Swivlet in the browser: the same game on the page's canvas.
#include <memory>
#include <string>

#include "game/form1.h"
#include "platform/core/say.h"
#include "platform/web/web_port.h"

int main() {
  return platform::run_or_say(
      [] {
        // The game outlives main(): the page's timers run it on (web_port.h).
        platform::web::run_in_page(std::make_unique<game::Form1>());
        return 0;
      },
      [](const std::string& why) { platform::web::show_failure("The game cannot run: " + why); });
}
