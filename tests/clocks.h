// A form of timers that log their ticks, for the tests of the runtime's schedule.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/headless_port.h"

namespace testing_support {

using platform::HeadlessPort;
using platform::Milliseconds;
using platform::Timer;

// A form with three timers that log their ticks: name, due time and delivery time.
class Clocks : public platform::Form {
 public:
  struct Tick {
    std::string name;
    Milliseconds due;
    Milliseconds delivered;
    bool operator==(const Tick&) const = default;
  };

  explicit Clocks(HeadlessPort& backend, int tolerance = 0) : backend_(backend) {
    design({.ClientWidth = 2655, .ClientHeight = 1440});
    add(fast, {.Interval = 1, .Enabled = true, .Tolerance = tolerance});
    add(tens, {.Interval = 10, .Enabled = true, .Tolerance = tolerance});
    add(second, {.Interval = 1000, .Enabled = false, .Tolerance = tolerance});
    add(shown, {.place = {0, 0, 600, 300}, .Caption = "0"});
    fast.Tick = [this] { note("fast"); };
    tens.Tick = [this] { note("tens"); };
    second.Tick = [this] { note("second"); };
  }
  void note(const std::string& name) {
    log.push_back(name);
    ticks.push_back({name, *backend_.runtime().tick_due(), backend_.now()});
  }
  int count(const std::string& name) const {
    return static_cast<int>(std::count(log.begin(), log.end(), name));
  }
  std::vector<Milliseconds> dues(const std::string& name) const {
    std::vector<Milliseconds> result;
    for (const Tick& tick : ticks) {
      if (tick.name == name) result.push_back(tick.due);
    }
    return result;
  }
  Timer fast, tens, second;
  platform::Label shown;  // inside the client area: a new caption is a visible change
  std::vector<std::string> log;
  std::vector<Tick> ticks;

 private:
  HeadlessPort& backend_;
};

// Every `spacing` from `first` to `last`.
inline std::vector<Milliseconds> slots(Milliseconds first, Milliseconds last,
                                       Milliseconds spacing = 10) {
  std::vector<Milliseconds> result;
  for (Milliseconds at = first; at <= last; at += spacing) result.push_back(at);
  return result;
}

}  // namespace testing_support
