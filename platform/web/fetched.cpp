// The pictures the page fetches when the game first shows them.
#include "platform/web/fetched.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/platform_error.h"
#include "swivlet_assets.h"

// The page's side (page.js): fetches the site's file `name` into `room` (`size` bytes),
// suspending the program until it has come; 1 when it came whole.
extern "C" int swivlet_fetch(const char* name, std::uint8_t* room, int size);

namespace platform::web {

namespace {

void fetch(const Picture& picture) {
  static std::vector<const std::uint8_t*> fetched;
  for (const assets::Fetched& file : assets::fetched()) {
    if (file.room.data() != picture.file().data()) continue;
    if (std::find(fetched.begin(), fetched.end(), file.room.data()) != fetched.end()) return;
    if (swivlet_fetch(file.name, file.room.data(), static_cast<int>(file.room.size())) != 1) {
      throw PlatformError(std::string("cannot fetch ") + file.name + " from the page's site");
    }
    fetched.push_back(file.room.data());
    return;
  }
}

}  // namespace

void fetch_shown_pictures(const Form& form) {
  if (!form.Picture().empty()) fetch(form.Picture());
  for (const Form::Control& control : form.controls()) {
    if (const auto* image = std::get_if<Image*>(&control)) {
      if ((*image)->Visible() && !(*image)->Picture().empty()) fetch((*image)->Picture());
    }
  }
}

}  // namespace platform::web
