// The game on nothing but the runtime's core: it builds and links without any SDL library.
#include <cstdio>

#include "game/form1.h"
#include "platform/core/runtime.h"

namespace {

// The least a platform can be: a clock that stands still, no boxes, no sound.
class Silent final : public platform::PlatformServices {
 public:
  platform::Milliseconds now() override { return 0; }
  void show_message(const std::string&) override {}
  void beep() override {}
};

}  // namespace

int main() {
  Silent services;
  platform::Runtime runtime(services);
  game::Form1 form;
  runtime.load(form);
  std::printf("%d\n", form.score);
  return form.score == 5000 ? 0 : 1;
}
