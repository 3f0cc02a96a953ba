// Replays: games recorded on the headless port, written, read back and played back to the
// same score; damaged and forged files refused or not verified; the runtime's one start.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/replay_files.h"
#include "faces.h"
#include "game/form1.h"
#include "platform/core/runtime.h"
#include "platform/headless/headless_port.h"
#include "platform/headless/replayed.h"
#include "platform/replay/replay.h"
#include "reliability/board_model.h"
#include "replay_games.h"

namespace {

using platform::replay::Event;
using platform::replay::Replay;
using testing_support::record_game;
using testing_support::RecordedGame;

// Games of every kind, recorded as a player plays them: random keys of every sort (turns,
// moves, F1, F5, the pictures, keys the game ignores, with Shift states), pauses, stalls of
// the whole process up to ten minutes, boxes left open a while, and the three ends.
TEST(Replay, RandomGamesRoundTripAndPlayBackToTheSameScore) {
  using End = testing_support::GameEnd;
  int solved = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const End end = seed % 3 == 0 ? End::solve : seed % 3 == 1 ? End::escape : End::close;
    const RecordedGame game = record_game(seed, end);
    const Replay& replay = game.replay;
    ASSERT_TRUE(replay.events.size() > 5);
    EXPECT_FALSE(platform::replay::check(replay).has_value());

    const auto text = platform::replay::write(replay);
    const auto parsed = platform::replay::parse(text);
    ASSERT_TRUE(parsed.replay) << parsed.error;
    EXPECT_EQ(*parsed.replay, replay);
    const auto compact = platform::replay::decode_compact(platform::replay::encode_compact(replay));
    ASSERT_TRUE(compact.replay) << compact.error;
    EXPECT_EQ(*compact.replay, replay);

    game::Form1 form;
    const platform::Replayed played = platform::play_headless(form, *parsed.replay);
    EXPECT_TRUE(played.disagreements.empty()) << played.disagreements.front();
    EXPECT_TRUE(played.ended);
    EXPECT_EQ(form.score, game.score);
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(played.boxes, game.boxes.size());
    EXPECT_EQ(played.closed, end == End::close);
    if (end == End::solve) {
      ASSERT_EQ(game.boxes.size(), 2U);
      EXPECT_EQ(game.boxes.front(), "You got " + std::to_string(game.score) + " points!");
      ++solved;
    }
    const auto verdict = app::verify(*parsed.replay);
    EXPECT_TRUE(verdict.verified) << verdict.line;
    EXPECT_EQ(verdict.line, "score " + std::to_string(game.score) + ": verified");
  }
  EXPECT_EQ(solved, 8);
}

// Writes a body with its check line, as a forger with the format at hand would.
std::string sealed(const std::string& body) {
  char check[16];
  std::snprintf(check, sizeof check, "%08x", platform::replay::crc32(body));
  return body + "check " + check + "\n";
}

std::string body_of(const std::string& text) {
  return text.substr(0, text.rfind("check "));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A small game, solved, and its text.
const RecordedGame& solved_game() {
  static const RecordedGame game = record_game(3, testing_support::GameEnd::solve);
  return game;
}

TEST(Replay, EveryCutAndEveryChangedByteIsRefused) {
  const std::string text = platform::replay::write(solved_game().replay);
  for (std::size_t size = 0; size < text.size(); ++size) {
    EXPECT_FALSE(platform::replay::parse(text.substr(0, size)).replay) << "cut at " << size;
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    changed[at] = static_cast<char>(changed[at] == '7' ? '3' : changed[at] ^ 0x04);
    const auto parsed = platform::replay::parse(changed);
    EXPECT_FALSE(parsed.replay) << "byte " << at;
  }
  const std::string compact = platform::replay::encode_compact(solved_game().replay);
  for (std::size_t size = 0; size < compact.size(); ++size) {
    EXPECT_FALSE(platform::replay::decode_compact(compact.substr(0, size)).replay) << size;
  }
  for (std::size_t at = 0; at < compact.size(); ++at) {
    std::string changed = compact;
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(platform::replay::decode_compact(changed).replay) << "character " << at;
  }
}

// Files that are no replay, or break its rules: each refused with the reason.
TEST(Replay, MalformedFilesAreRefusedWithTheirReason) {
  const std::string text = platform::replay::write(solved_game().replay);
  const std::string body = body_of(text);
  const auto first_key =
      body.substr(body.find("key "), body.find('\n', body.find("key ")) - body.find("key ") + 1);
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  std::string many_keys = "swivlet replay 1\nversion 0.7.0\nlayout keypad\n";
  for (std::size_t i = 0; i <= platform::replay::max_keys; ++i) many_keys += "key 5 101 0\n";
  many_keys += "end 5 closed\nscore 5000\nstatus 0\n";
  std::string many_boxes = "swivlet replay 1\nversion 0.7.0\nlayout keypad\n";
  for (std::size_t i = 0; i <= platform::replay::max_boxes; ++i) many_boxes += "box 5\n";
  many_boxes += "end 5 game\nscore 5000\nstatus 0\n";
  const std::vector<Case> cases{
      {"empty", "", "not a Swivlet replay"},
      {"another kind of file", "GIF89a\n", "not a Swivlet replay"},
      {"another format", replaced(text, "replay 1", "replay 2"), "another format"},
      {"no check line", body, "cut short"},
      {"a wrong check", body + "check 00000000\n", "damaged"},
      {"CR LF lines", sealed(replaced(body, "layout keypad\n", "layout keypad\r\n")),
       "bytes no replay has"},
      {"a byte beyond ASCII", sealed(replaced(body, "keypad", "keyp\xc3\xa4")), "bytes"},
      {"oversized", std::string(platform::replay::max_bytes + 1, 'x'), "larger than"},
      {"times out of order", sealed(replaced(body, "box ", first_key + "box ")),
       "goes back in time"},
      {"a time beyond a day", sealed(replaced(body, "end ", "end 86400001")), "no time"},
      {"a key code of 0", sealed(replaced(body, first_key, "key 5 0 0\n")), "out of range"},
      {"a key code of 256", sealed(replaced(body, first_key, "key 5 256 0\n")), "out of range"},
      {"a Shift of 8", sealed(replaced(body, first_key, "key 5 101 8\n")), "out of range"},
      {"a leading zero", sealed(replaced(body, first_key, "key 05 101 0\n")), "no time"},
      {"a negative time", sealed(replaced(body, first_key, "key -5 101 0\n")), "no time"},
      {"two blanks", sealed(replaced(body, first_key, "key 5  101 0\n")), "not a replay's line"},
      {"a line of another kind", sealed(replaced(body, first_key, "click 5 3 4\n")),
       "neither a key"},
      {"no end line", sealed(body.substr(0, body.find("end "))), "end"},
      {"a line after the status", sealed(body + "key 5 101 0\n"), "follows the status"},
      {"a second version line", sealed(replaced(body, "layout", "version 0.7.0\nlayout")),
       "not its layout line"},
      {"a version of letters", sealed(replaced(body, "version 0.7.0", "version seven")), "version"},
      {"an unknown layout", sealed(replaced(body, "layout keypad", "layout mouse")), "layout"},
      {"a score beyond 16 bits",
       sealed(
           replaced(body, "score " + std::to_string(solved_game().score) + "\n", "score 32768\n")),
       "score"},
      {"a status beyond 255", sealed(replaced(body, "status 0", "status 256")), "status"},
      {"too many keys", sealed(many_keys), "more than"},
      {"too many boxes", sealed(many_boxes), "more than"},
      {"a very long line",
       sealed(replaced(body, "layout keypad", "layout " + std::string(80, 'k'))), "longer than"},
  };
  for (const Case& c : cases) {
    const auto parsed = platform::replay::parse(c.text);
    EXPECT_FALSE(parsed.replay) << c.what;
    EXPECT_NE(parsed.error.find(c.says), std::string::npos) << c.what << ": " << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << c.what;
  }
}

// Replays well formed and sealed, whose game does not give what they say: none verifies.
TEST(Replay, ForgedReplaysDoNotVerify) {
  const RecordedGame& game = solved_game();
  const Replay& real = game.replay;
  const auto forged = [&](auto change) {
    Replay replay = real;
    change(replay);
    return replay;
  };
  const auto last_key = [](Replay& replay) -> Event& {
    return *std::find_if(replay.events.rbegin(), replay.events.rend(),
                         [](const Event& e) { return e.kind == Event::Kind::key; });
  };
  struct Case {
    const char* what;
    Replay replay;
    const char* says;
  };
  const std::vector<Case> cases{
      {"a better score", forged([](Replay& r) { r.score += 2; }), "records score"},
      {"the best score", forged([](Replay& r) { r.score = 5000; }), "records score"},
      {"another status", forged([](Replay& r) { r.status = 1; }), "exit status"},
      {"the solving key 30 ms sooner", forged([&](Replay& r) {
         Event& key = last_key(r);
         key.at -= 30;
       }),
       "records score"},
      {"the solving key left out", forged([&](Replay& r) {
         r.events.erase(std::find(r.events.begin(), r.events.end(), last_key(r)));
       }),
       "not ended"},
      {"a box more",
       forged([](Replay& r) { r.events.push_back({.kind = Event::Kind::box, .at = r.end}); }),
       "boxes"},
      {"closed, not ended by the game",
       forged([](Replay& r) { r.ending = platform::replay::Ending::closed; }), "ends by itself"},
      {"a box closed before the game shows it", forged([&](Replay& r) {
         const auto solving = last_key(r).at;
         for (Event& e : r.events) {
           if (e.kind == Event::Kind::box) e.at = solving;
         }
       }),
       "box"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(platform::replay::check(c.replay).has_value()) << c.what;
    const auto parsed = platform::replay::parse(platform::replay::write(c.replay));
    ASSERT_TRUE(parsed.replay) << c.what << ": " << parsed.error;
    const auto verdict = app::verify(*parsed.replay);
    EXPECT_FALSE(verdict.verified) << c.what;
    EXPECT_NE(verdict.line.find(c.says), std::string::npos) << c.what << ": " << verdict.line;
  }
  EXPECT_TRUE(app::verify(real).verified);
}

// A clock that moves on by a millisecond at every reading: the timers still start together.
class CreepingClock final : public platform::PlatformServices {
 public:
  platform::Milliseconds now() override { return ++time; }
  void show_message(const std::string&) override {}
  void beep() override {}
  platform::Milliseconds time = 1000;
};

TEST(Replay, EveryTimerStartsAtTheSameInstant) {
  CreepingClock clock;
  platform::Runtime runtime(clock);
  game::Form1 form;
  runtime.load(form);
  ASSERT_TRUE(runtime.started());
  for (platform::Timer* timer : form.timers()) {
    if (!timer->Enabled()) continue;
    const auto spacing = std::max<platform::Milliseconds>(timer->Interval(), 10);
    EXPECT_EQ(runtime.due(*timer), *runtime.started() + spacing);
  }
}

}  // namespace
