// The replay readers against mutated input: recorded replays changed at random (bytes flipped,
// put in, taken out, lines repeated and swapped, digits changed), most then sealed with a
// fresh check so that the mutation reaches the reader behind it. Whatever the input, the
// reader returns; what it accepts is exactly what the writer writes for what it read, keeps
// the format's limits, and plays back headless to an end. Run under the sanitizers by
// scripts/test-sanitizers, with the rest of the suite.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game/form1.h"
#include "platform/headless/replayed.h"
#include "platform/replay/replay.h"
#include "replay_games.h"

namespace {

using platform::replay::Replay;

std::string sealed(const std::string& text) {
  const auto at = text.rfind("check ");
  const std::string body = at == std::string::npos ? text : text.substr(0, at);
  char check[16];
  std::snprintf(check, sizeof check, "%08x", platform::replay::crc32(body));
  return body + "check " + check + "\n";
}

std::string mutated(std::string text, std::mt19937& random) {
  const auto below = [&](std::size_t n) { return n == 0 ? 0 : random() % n; };
  constexpr std::string_view pieces[] = {"key ",   "box ", "end ",  " ",     "\n",
                                         "0",      "9",    "-",     "65535", "86400000",
                                         "closed", "game", "score "};
  const int steps = 1 + static_cast<int>(below(4));
  for (int step = 0; step < steps; ++step) {
    const std::size_t at = below(text.size() + 1);
    switch (below(7)) {
      case 0:  // a byte changed
        if (!text.empty()) text[below(text.size())] = static_cast<char>(random() & 0xFF);
        break;
      case 1:  // a byte put in
        text.insert(at, 1, static_cast<char>(random() & 0xFF));
        break;
      case 2:  // a run taken out
        text.erase(at, below(16));
        break;
      case 3:  // a piece of the format put in
        text.insert(at, pieces[below(std::size(pieces))]);
        break;
      case 4: {  // a line repeated
        const auto start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const auto from = start == std::string::npos ? 0 : start + 1;
        const auto end = text.find('\n', from);
        if (end != std::string::npos) text.insert(from, text.substr(from, end - from + 1));
        break;
      }
      case 5:  // a digit changed
        for (std::size_t i = at; i < text.size(); ++i) {
          if (text[i] >= '0' && text[i] <= '9') {
            text[i] = static_cast<char>('0' + below(10));
            break;
          }
        }
        break;
      default:  // cut short
        text.resize(at);
        break;
    }
  }
  return text;
}

// The replays to mutate: a few recorded games of each end.
std::vector<Replay> corpus() {
  std::vector<Replay> replays;
  for (unsigned seed = 100; seed < 106; ++seed) {
    replays.push_back(
        testing_support::record_game(seed, static_cast<testing_support::GameEnd>(seed % 3)).replay);
  }
  return replays;
}

int rounds() {
  const char* set = std::getenv("SWIVLET_REPLAY_FUZZ_ROUNDS");
  return set != nullptr ? std::atoi(set) : 20000;
}

TEST(ReplayFuzz, MutatedTextIsRefusedOrReadAsWritten) {
  const auto replays = corpus();
  std::mt19937 random(29);
  int accepted = 0;
  int played = 0;
  for (int round = 0; round < rounds(); ++round) {
    const Replay& base = replays[random() % replays.size()];
    std::string text = mutated(platform::replay::write(base), random);
    if (random() % 4 != 0) text = sealed(text);
    const auto parsed = platform::replay::parse(text);
    if (!parsed.replay) {
      ASSERT_FALSE(parsed.error.empty());
      ASSERT_EQ(parsed.error.find('\n'), std::string::npos);
      continue;
    }
    ++accepted;
    ASSERT_FALSE(platform::replay::check(*parsed.replay).has_value()) << text;
    ASSERT_EQ(platform::replay::write(*parsed.replay), text);
    // A short one is played back too: it ends, whatever its keys and times say.
    if (parsed.replay->end <= 60'000 && played < 200) {
      ++played;
      game::Form1 form;
      const auto outcome = platform::play_headless(form, *parsed.replay);
      ASSERT_TRUE(outcome.ended || !outcome.disagreements.empty());
    }
  }
  // The mutations must reach the reader's rules, not stop at the check.
  EXPECT_GT(accepted, rounds() / 50);
}

TEST(ReplayFuzz, MutatedLinksAreRefusedOrReadAsWritten) {
  const auto replays = corpus();
  std::mt19937 random(2929);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  for (int round = 0; round < rounds(); ++round) {
    std::string link = platform::replay::encode_compact(replays[random() % replays.size()]);
    const int steps = 1 + static_cast<int>(random() % 3);
    for (int step = 0; step < steps; ++step) {
      const std::size_t at = random() % (link.size() + 1);
      switch (random() % 4) {
        case 0:
          if (!link.empty()) link[random() % link.size()] = alphabet[random() % 64];
          break;
        case 1:
          link.insert(at, 1, alphabet[random() % 64]);
          break;
        case 2:
          link.erase(at, random() % 8);
          break;
        default:
          link.insert(at, 1, static_cast<char>(random() & 0xFF));
          break;
      }
    }
    const auto parsed = platform::replay::decode_compact(link);
    if (!parsed.replay) {
      ASSERT_FALSE(parsed.error.empty());
      continue;
    }
    ASSERT_FALSE(platform::replay::check(*parsed.replay).has_value());
    ASSERT_EQ(platform::replay::encode_compact(*parsed.replay), link);
  }
}

}  // namespace
