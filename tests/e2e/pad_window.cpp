// The game in its real window with a pad that SDL makes itself (a virtual joystick), driven
// from stdin: for the real-window tests of the pad on machines that cannot make a pad device.
//
// Commands, one a line; each is answered with one line on stdout once SDL has read the pad:
//   attach                  plugs a pad in (answers "attached" and its GUID)
//   detach                  unplugs it
//   down NAME | up NAME     a button (SDL's names: a b x y back leftshoulder dpup …)
//   axis NAME VALUE         an axis (leftx, lefty) at VALUE, -32768 … 32767
// The game runs as `swivlet` does, with its pads started whether or not the machine has any.
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "game/form1.h"
#include "platform/core/say.h"
#include "platform/sdl/sdl_port.h"

namespace {

void answer(const std::string& line) {
  std::cout << line << std::endl;  // flushed: the test waits for it
}

// Waits, with a deadline, until the condition holds.
template <typename Condition>
bool until(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Reads the commands until stdin ends; the pad stays as it is then.
void drive() {
  SDL_Joystick* pad = nullptr;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, name;
    int value = 0;
    words >> command >> name >> value;
    if (command == "attach") {
      // The game starts SDL's pads after its first frame.
      if (!until([] { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; })) {
        answer("error: the game started no pads");
        continue;
      }
      SDL_VirtualJoystickDesc desc{};
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "Swivlet test pad";
      const int index = SDL_JoystickAttachVirtualEx(&desc);
      pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
      if (pad == nullptr) {
        answer(std::string("error: ") + SDL_GetError());
        continue;
      }
      // A pad's buttons count once the game has it open, as it does a moment after the pad
      // is plugged in.
      SDL_JoystickUpdate();
      const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
      std::array<char, 33> guid{};
      SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad), guid.data(), guid.size());
      answer(until([id] { return SDL_GameControllerFromInstanceID(id) != nullptr; })
                 ? std::string("attached ") + guid.data()
                 : "error: the game did not open the pad");
      continue;
    }
    if (pad == nullptr) {
      answer("error: no pad");
      continue;
    }
    bool done = false;
    if (command == "detach") {
      const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
      SDL_JoystickClose(pad);
      pad = nullptr;
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) done = SDL_JoystickDetachVirtual(i) == 0;
      }
      // Gone once the game has closed it.
      done = done && until([id] { return SDL_GameControllerFromInstanceID(id) == nullptr; });
    } else if (command == "down" || command == "up") {
      const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
      done = button != SDL_CONTROLLER_BUTTON_INVALID &&
             SDL_JoystickSetVirtualButton(pad, button, command == "down" ? 1 : 0) == 0;
    } else if (command == "axis") {
      const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
      done = axis != SDL_CONTROLLER_AXIS_INVALID &&
             SDL_JoystickSetVirtualAxis(pad, axis, static_cast<Sint16>(value)) == 0;
    }
    // What a pad device's data does for a real pad: SDL reads the pad, and queues its events.
    SDL_JoystickUpdate();
    answer(done ? "ok" : "error: " + line);
  }
}

class Driving final : public platform::WindowObserver {
 public:
  void shown(SDL_Window* /*window*/) override {
    if (!started_) {
      started_ = true;
      std::thread(drive).detach();
    }
  }

 private:
  bool started_ = false;
};

}  // namespace

int main() {
  return platform::run_or_say([] {
    game::Form1 form;
    Driving driving;
    platform::WindowOptions options;
    options.gamepads = true;
    return platform::run_in_window(form, options, &driving);
  });
}
