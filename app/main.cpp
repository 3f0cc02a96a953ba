// Swivlet: turn the quadrants until the digits read 1 to 9.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/replay_files.h"
#include "game/form1.h"
#include "platform/core/say.h"
#include "platform/sdl/process.h"
#include "platform/sdl/sdl_port.h"

namespace {

// Help and the version go to stdout; a stdout that cannot take them fails the status.
int print(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

constexpr const char* version = SWIVLET_VERSION;

// A replay that cannot be played back is the command line's fault: status 2, as for any other.
constexpr int refused = 2;

int verify_file(const std::string& path) {
  const auto parsed = app::read_replay_file(path, version);
  if (!parsed.replay) {
    platform::say(parsed.error);
    return refused;
  }
  const platform::Verdict verdict = app::verify(*parsed.replay);
  const int printed = print(verdict.line + "\n");
  return verdict.verified ? printed : 1;
}

int replay_in_window(app::CommandLine line) {
  const auto parsed = app::read_replay_file(line.replay_file, version);
  if (!parsed.replay) {
    platform::say(parsed.error);
    return refused;
  }
  line.window.playback = &*parsed.replay;
  game::Form1 form;
  return platform::run_in_window(form, line.window);
}

// Departure 4 (docs/departures.md): a replay written when asked.
// Plays as usual, then writes the replay of the game, however it ended; a file that cannot be
// written is said, and the game's own status stands.
int play_and_record(app::CommandLine line) {
  if (const auto why = app::check_writable(line.record)) {
    platform::say(*why);
    return refused;
  }
  platform::replay::Replay replay{
      .version = version,
      .layout = line.window.keys == platform::KeyLayout::arrows ? "arrows" : "keypad"};
  line.window.record = &replay;
  game::Form1 form;
  const int status = platform::run_in_window(form, line.window);
  replay.score = form.score;
  if (const auto refusal = platform::replay::check(replay)) {
    platform::say("no replay written: " + refusal->why);
  } else if (const auto why = app::write_atomically(line.record, platform::replay::write(replay))) {
    platform::say(*why);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return platform::run_or_say([&] {
    if (!platform::prepare_process()) return 1;  // no /dev/null: nowhere safe to write
    const app::CommandLine line = app::parse_command_line(arguments);
    switch (line.action) {
      case app::CommandLine::Action::help:
        return print(app::usage());
      case app::CommandLine::Action::version:
        return print("swivlet " SWIVLET_VERSION "\n");
      case app::CommandLine::Action::refuse:
        platform::say(line.error);
        return 2;
      case app::CommandLine::Action::verify:
        return verify_file(line.replay_file);
      case app::CommandLine::Action::replay:
        return replay_in_window(line);
      case app::CommandLine::Action::play:
        break;
    }
    if (!line.record.empty()) return play_and_record(line);
    game::Form1 form;
    return platform::run_in_window(form, line.window);
  });
}
