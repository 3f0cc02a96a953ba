// Swivlet in the browser: the same game on the page's canvas.
#include <string>

#include "game/form1.h"
#include "platform/core/say.h"
#include "platform/web/web_backend.h"

int main() {
  return platform::run_or_say(
      [] {
        game::Form1 form;
        return platform::web::run_in_page(form);
      },
      [](const std::string& why) { platform::web::show_failure("The game cannot run: " + why); });
}
