// The page's keyboard events to Windows virtual-key codes, through the one key table
// (platform/core/keys.h).
#include "platform/web/keys.h"

#include "platform/core/keys.h"
#include "platform/render/message_box.h"

namespace platform::web {

Integer virtual_key(std::string_view code, std::string_view key) {
  const PhysicalKey* physical = key_named(code);
  // The page tells Num Lock by what a keypad key types: its own digit while Num Lock is on,
  // a navigation key ("ArrowDown", "Clear" …) while it is off or Shift is held.
  bool digits = false;
  if (physical != nullptr && physical->navigation != 0 && key.size() == 1) {
    constexpr Integer decimal_point = 110, numpad_0 = 96;
    digits = physical->code == decimal_point
                 ? key == "." || key == ","
                 : key.front() == static_cast<char>('0' + (physical->code - numpad_0));
  }
  return platform::virtual_key(physical, digits);
}

Integer arrow_key(std::string_view code) {
  return platform::arrow_key(key_named(code));
}

std::string box_closing_keys() {
  std::string names;
  for (const PhysicalKey& key : physical_keys()) {
    if (!key.name.empty() && MessageBox::closes_on_key(virtual_key(key.name, ""))) {
      if (!names.empty()) names.push_back(' ');
      names.append(key.name);
    }
  }
  return names;
}

Integer shift_state(bool shift, bool ctrl, bool alt) {
  return platform::shift_state(shift, ctrl, alt);
}

}  // namespace platform::web
