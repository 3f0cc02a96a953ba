// Gamepads on the desktop, through SDL's game controllers.
#include "platform/sdl/gamepad.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr const char* input_folder = "/dev/input";

// A device node that is a joystick: the joystick interface's js0 …, or a device udev names
// as one (by-id/…-event-joystick).
bool joystick_name(std::string_view name) {
  return name.starts_with("js") || name.ends_with("-joystick");
}

bool folder_has_joystick(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (joystick_name(entry->d_name)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// A file descriptor, closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Reads everything waiting on a descriptor of no interest but its waking.
void drain(int fd) {
  std::array<char, 4096> buffer{};
  while (read(fd, buffer.data(), buffer.size()) > 0) {
  }
}

}  // namespace

bool pads_on_offer() {
  return folder_has_joystick(input_folder) ||
         folder_has_joystick(std::string(input_folder) + "/by-id");
}

std::optional<PadButton> pad_button(int sdl_button) {
  switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::right;
    // SDL's A, B, X and Y are places (bottom, right, left, top), as long as it is not asked to
    // follow the letters some makers print elsewhere (start_controllers).
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::bottom;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::right_face;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::left_face;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::top;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::left_shoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::right_shoulder;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::back;
    default:
      return std::nullopt;
  }
}

Integer box_key(const SDL_Event& event) {
  if (event.type != SDL_CONTROLLERBUTTONDOWN && event.type != SDL_CONTROLLERBUTTONUP) return 0;
  const auto button = pad_button(event.cbutton.button);
  return button ? PadMapper::box_key(*button) : Integer{0};
}

// The thread that sleeps on /dev/input and on the pads' devices. While SDL's pads are not
// running it only tells the loop that a pad has appeared; while they run, it has SDL read
// them whenever one of them has something to say.
class Gamepads::Watcher {
 public:
  explicit Watcher(Uint32 wake_event) : wake_event_(wake_event) {
    notify_ = Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (notify_ && inotify_add_watch(notify_.get(), input_folder,
                                     IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO) < 0) {
      notify_ = Fd();
    }
    bell_ = Fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (notify_ && bell_) thread_ = std::thread([this] { run(); });
  }
  ~Watcher() {
    if (!thread_.joinable()) return;
    stop_ = true;
    ring();
    thread_.join();
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // SDL's pads run from now on: the watcher has them updated.
  void controllers_started() {
    controllers_ = true;
    ring();
  }
  // The device files of the pads SDL has open now.
  void watch(std::vector<std::string> paths) {
    {
      const std::lock_guard lock(mutex_);
      paths_ = std::move(paths);
    }
    ring();
  }

 private:
  void ring() {
    const std::uint64_t one = 1;
    (void)!write(bell_.get(), &one, sizeof one);
  }

  void run() {
    std::map<std::string, Fd> devices;
    // After a change under /dev/input SDL may learn of the device a little later than the
    // file appears (udev sets it up first): it looks again a few times, then sleeps on.
    std::vector<Milliseconds> looks;
    while (!stop_) {
      reopen(devices);
      std::vector<pollfd> fds{{notify_.get(), POLLIN, 0}, {bell_.get(), POLLIN, 0}};
      for (const auto& [path, fd] : devices) fds.push_back({fd.get(), POLLIN, 0});
      const Milliseconds now = SDL_GetTicks64();
      int timeout = -1;
      if (!looks.empty())
        timeout = static_cast<int>(std::max<Milliseconds>(0, looks.front() - now));
      const int ready = poll(fds.data(), fds.size(), timeout);
      if (ready < 0 && errno != EINTR) return;
      if (stop_) return;
      bool update = false;
      if ((fds[0].revents & POLLIN) != 0) {
        drain(notify_.get());
        if (!controllers_) {
          if (pads_on_offer()) push_wake();
        } else {
          const Milliseconds at = SDL_GetTicks64();
          looks = {at, at + 250, at + 1000, at + 3000};
        }
      }
      if ((fds[1].revents & POLLIN) != 0) drain(bell_.get());
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
          drain(fds[i].fd);
          update = true;
        }
      }
      const Milliseconds after = SDL_GetTicks64();
      while (!looks.empty() && looks.front() <= after) {
        looks.erase(looks.begin());
        update = true;
      }
      if (update && controllers_) SDL_JoystickUpdate();
    }
  }

  // One descriptor of our own on each pad's device: readable when SDL's is.
  void reopen(std::map<std::string, Fd>& devices) {
    std::vector<std::string> paths;
    {
      const std::lock_guard lock(mutex_);
      paths = paths_;
    }
    std::erase_if(devices, [&](const auto& device) {
      return std::find(paths.begin(), paths.end(), device.first) == paths.end();
    });
    for (const std::string& path : paths) {
      if (devices.contains(path)) continue;
      Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      if (fd) devices.emplace(path, std::move(fd));
    }
  }

  void push_wake() {
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }

  Uint32 wake_event_;
  Fd notify_;
  Fd bell_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> controllers_{false};
  std::mutex mutex_;
  std::vector<std::string> paths_;
  std::thread thread_;
};

Gamepads::Gamepads(bool always) : always_(always) {}

Gamepads::~Gamepads() {
  watcher_.reset();
  for (const auto& [id, controller] : open_) SDL_GameControllerClose(controller);
  if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::start() {
  if (std::exchange(started_, true)) return;
  const bool offered = always_ || pads_on_offer();
  if (offered) start_controllers();
  // No /dev/input: no pad can come (a container, a machine with no input devices).
  if (access(input_folder, R_OK | X_OK) != 0) return;
  wake_event_ = SDL_RegisterEvents(1);
  if (wake_event_ == static_cast<Uint32>(-1)) return;
  watcher_ = std::make_unique<Watcher>(wake_event_);
  if (controllers_) watcher_->controllers_started();
}

void Gamepads::start_controllers() {
  // The pads are read when the watcher says they have something to say, never by SDL's wait.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  // Buttons by their places, the game's layout, whatever letters are printed on them.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // Pads through the kernel's event devices, which the watcher can sleep on; SDL's own HID
  // drivers would have to be polled.
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;  // no pads, and no harm
  controllers_ = true;
  if (watcher_) watcher_->controllers_started();
}

bool Gamepads::handle(const SDL_Event& event, Milliseconds arrival) {
  if (wake_event_ != 0 && event.type == wake_event_) {
    if (!controllers_) start_controllers();
    return true;
  }
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      opened(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      closed(event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const auto button = pad_button(event.cbutton.button)) {
        queue(mapper_.button(*button, event.type == SDL_CONTROLLERBUTTONDOWN, arrival), arrival);
      }
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      const float value = static_cast<float>(event.caxis.value) / 32767.0F;
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        x_ = value;
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        y_ = value;
      } else {
        return true;
      }
      queue(mapper_.stick(x_, y_, arrival), arrival);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYBATTERYUPDATED:
      return true;  // the controller's events say all the game needs
    default:
      return false;
  }
}

void Gamepads::opened(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (!open_.emplace(id, controller).second) {
    SDL_GameControllerClose(controller);  // already open: SDL counts the second opening
    return;
  }
  watch_devices();
}

void Gamepads::closed(SDL_JoystickID id) {
  const auto found = open_.find(id);
  if (found == open_.end()) return;
  SDL_GameControllerClose(found->second);
  open_.erase(found);
  // Nothing of a pad that has gone is held any more.
  mapper_.release_all();
  x_ = y_ = 0;
  watch_devices();
}

// The watcher sleeps on the devices of the pads open now.
void Gamepads::watch_devices() {
  if (!watcher_) return;
  std::vector<std::string> paths;
  for (const auto& [id, pad] : open_) {
    if (const char* path = SDL_GameControllerPath(pad); path != nullptr && *path != '\0') {
      paths.emplace_back(path);
    }
  }
  watcher_->watch(std::move(paths));
}

void Gamepads::queue(const std::vector<Integer>& codes, Milliseconds arrival) {
  for (const Integer code : codes) keys_.push_back({code, arrival});
}

std::optional<Gamepads::Key> Gamepads::take(Milliseconds now) {
  if (keys_.empty()) queue(mapper_.advance(now), now);
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

int Gamepads::timeout(int timeout, Milliseconds now) const {
  return keys_.empty() ? mapper_.timeout(timeout, now) : 0;
}

void Gamepads::forget_held() {
  keys_.clear();
  mapper_.forget_held();
}

}  // namespace platform
