// Swivlet in the browser: the same game on the page's canvas.
#include <exception>
#include <string>

#include "game/form1.h"
#include "platform/core/platform_error.h"
#include "platform/core/say.h"
#include "platform/web/web_backend.h"

int main() {
  try {
    game::Form1 form;
    return platform::web::run_in_page(form);
  } catch (const platform::PlatformError& error) {
    platform::say(error.what());
    platform::web::show_failure(std::string("The game cannot run: ") + error.what());
  } catch (const std::exception& error) {
    platform::say(std::string("internal error: ") + error.what());
    platform::web::show_failure(std::string("The game cannot run: ") + error.what());
  }
  return 1;
}
