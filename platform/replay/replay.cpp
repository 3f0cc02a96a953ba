// A replay's text and its compact form: writing, checking and strict reading.
#include "platform/replay/replay.h"

#include <array>
#include <charconv>
#include <limits>

namespace platform::replay {

namespace {

constexpr std::array<std::uint32_t, 256> crc_table = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

constexpr std::string_view header = "swivlet replay ";
constexpr std::size_t max_line = 64;
constexpr std::size_t max_version = 20;

bool is_version(std::string_view text) {
  if (text.empty() || text.size() > max_version) return false;
  for (const char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

bool is_layout(std::string_view text) {
  return text == "keypad" || text == "arrows";
}

std::string hex8(std::uint32_t value) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15U];
  return text;
}

// A decimal number as the writer writes it: no sign but a leading '-' where allowed, no
// leading zero, no blank; within [low, high].
std::optional<std::int64_t> number(std::string_view text, std::int64_t low, std::int64_t high) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  const std::string_view digits = text.front() == '-' ? text.substr(1) : text;
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  if (text.front() == '-' && digits == "0") return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The line's words, split at single blanks; none when a word is empty (two blanks, a blank
// at an end).
std::optional<std::vector<std::string_view>> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    const auto blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    if (word.empty() || out.size() >= 5) return std::nullopt;
    out.push_back(word);
    if (blank == line.npos) return out;
    line.remove_prefix(blank + 1);
  }
}

// Reads the body line by line, in the order the writer writes it.
class Reader {
 public:
  explicit Reader(std::string_view body) : body_(body) {}

  Parsed read() {
    Replay replay;
    const auto version = field("version");
    if (!version) return fail();
    if (!is_version(*version)) return fail("its version is not one the game can have");
    replay.version = std::string(*version);
    const auto layout = field("layout");
    if (!layout) return fail();
    if (!is_layout(*layout)) return fail("its layout is neither keypad nor arrows");
    replay.layout = std::string(*layout);
    Milliseconds last = 0;
    std::size_t keys = 0;
    std::size_t boxes = 0;
    while (true) {
      const auto line = next_line();
      if (!line) return fail("it ends before its end line");
      const auto parts = words(*line);
      if (!parts) return fail("line " + std::to_string(line_) + " is not a replay's line");
      const std::string_view kind = parts->front();
      Milliseconds at = 0;
      if (kind == "key" || kind == "box" || kind == "end") {
        const auto time = parts->size() >= 2 ? number((*parts)[1], 0, max_time) : std::nullopt;
        if (!time) return fail_line("has no time within 0 to " + std::to_string(max_time) + " ms");
        at = *time;
        if (at < last) return fail_line("goes back in time");
        last = at;
      }
      if (kind == "key") {
        if (parts->size() != 4) return fail_line("is not a key's line");
        const auto code = number((*parts)[2], 1, 255);
        const auto shift = number((*parts)[3], 0, 7);
        if (!code || !shift) return fail_line("has a key code or Shift out of range");
        if (++keys > max_keys)
          return fail("it has more than " + std::to_string(max_keys) + " keys");
        replay.events.push_back({.kind = Event::Kind::key,
                                 .at = at,
                                 .code = static_cast<Integer>(*code),
                                 .shift = static_cast<Integer>(*shift)});
      } else if (kind == "box") {
        if (parts->size() != 2) return fail_line("is not a box's line");
        if (++boxes > max_boxes)
          return fail("it has more than " + std::to_string(max_boxes) + " boxes");
        replay.events.push_back({.kind = Event::Kind::box, .at = at});
      } else if (kind == "end") {
        if (parts->size() != 3 || ((*parts)[2] != "game" && (*parts)[2] != "closed"))
          return fail_line("is not an end line");
        replay.end = at;
        replay.ending = (*parts)[2] == "game" ? Ending::game : Ending::closed;
        break;
      } else {
        return fail_line("is neither a key, a box nor the end");
      }
    }
    const auto score = field("score");
    if (!score) return fail();
    const auto score_value =
        number(*score, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max());
    if (!score_value) return fail("its score is not a number from -32768 to 32767");
    replay.score = static_cast<Integer>(*score_value);
    const auto status = field("status");
    if (!status) return fail();
    const auto status_value = number(*status, 0, 255);
    if (!status_value) return fail("its exit status is not a number from 0 to 255");
    replay.status = static_cast<int>(*status_value);
    if (next_line()) return fail_line("follows the status line");
    return {.replay = std::move(replay), .error = {}};
  }

 private:
  std::optional<std::string_view> next_line() {
    if (body_.empty()) return std::nullopt;
    const auto newline = body_.find('\n');  // the body ends with one: the check line follows
    const std::string_view line = body_.substr(0, newline);
    body_.remove_prefix(newline + 1);
    ++line_;
    return line;
  }

  // The value of a line "<name> <value>", or none with the reason kept for fail().
  std::optional<std::string_view> field(std::string_view name) {
    const auto line = next_line();
    if (!line || !line->starts_with(name) || line->size() <= name.size() + 1 ||
        (*line)[name.size()] != ' ') {
      why_ = "line " + std::to_string(line_) + " is not its " + std::string(name) + " line";
      return std::nullopt;
    }
    const std::string_view value = line->substr(name.size() + 1);
    if (value.find(' ') != value.npos) {
      why_ = "line " + std::to_string(line_) + " is not its " + std::string(name) + " line";
      return std::nullopt;
    }
    return value;
  }

  Parsed fail() const { return {.replay = std::nullopt, .error = why_}; }
  static Parsed fail(std::string why) { return {.replay = std::nullopt, .error = std::move(why)}; }
  Parsed fail_line(const std::string& why) const {
    return fail("line " + std::to_string(line_) + " " + why);
  }

  std::string_view body_;
  std::size_t line_ = 1;  // the header was line 1
  std::string why_;
};

// The compact form: the replay's fields as bytes (unsigned numbers in 7-bit groups, low
// first; the score zigzagged), its CRC-32 after them, all in base64url without padding.
constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t compact_magic = 'S';

void put(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::uint64_t> get(std::uint64_t high) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 63; shift += 7) {
      if (at_ >= bytes_.size()) return std::nullopt;
      const auto byte = static_cast<std::uint8_t>(bytes_[at_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        // The shortest form only, as put() writes it.
        if (byte == 0 && shift > 0) return std::nullopt;
        if (value > high) return std::nullopt;
        return value;
      }
    }
    return std::nullopt;
  }
  std::optional<std::string_view> take(std::size_t count) {
    if (bytes_.size() - at_ < count) return std::nullopt;
    const std::string_view part = bytes_.substr(at_, count);
    at_ += count;
    return part;
  }
  [[nodiscard]] bool done() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFU;
  for (const char byte : bytes) {
    c = crc_table[(c ^ static_cast<std::uint8_t>(byte)) & 0xFFU] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFU;
}

std::optional<Refusal> check(const Replay& replay) {
  if (!is_version(replay.version)) return Refusal{"the version is not digits and dots"};
  if (!is_layout(replay.layout)) return Refusal{"the layout is neither keypad nor arrows"};
  Milliseconds last = 0;
  std::size_t keys = 0;
  std::size_t boxes = 0;
  for (const Event& event : replay.events) {
    if (event.at < last || event.at > max_time) {
      return Refusal{"a time goes back or lies beyond " + std::to_string(max_time) + " ms"};
    }
    last = event.at;
    if (event.kind == Event::Kind::key) {
      if (event.code < 1 || event.code > 255 || event.shift < 0 || event.shift > 7)
        return Refusal{"a key code or Shift is out of range"};
      if (++keys > max_keys)
        return Refusal{"the game had more than " + std::to_string(max_keys) + " keys"};
    } else if (++boxes > max_boxes) {
      return Refusal{"the game showed more than " + std::to_string(max_boxes) + " boxes"};
    }
  }
  if (replay.end < last || replay.end > max_time) {
    return Refusal{"the game lasted longer than " + std::to_string(max_time) + " ms"};
  }
  if (replay.status < 0 || replay.status > 255) return Refusal{"the status is out of range"};
  return std::nullopt;
}

std::string write(const Replay& replay) {
  std::string text = std::string(header) + std::to_string(format) + "\n";
  text += "version " + replay.version + "\n";
  text += "layout " + replay.layout + "\n";
  text.reserve(text.size() + replay.events.size() * 16 + 64);
  for (const Event& event : replay.events) {
    if (event.kind == Event::Kind::key) {
      text += "key " + std::to_string(event.at) + " " + std::to_string(event.code) + " " +
              std::to_string(event.shift) + "\n";
    } else {
      text += "box " + std::to_string(event.at) + "\n";
    }
  }
  text += "end " + std::to_string(replay.end) +
          (replay.ending == Ending::game ? " game\n" : " closed\n");
  text += "score " + std::to_string(replay.score) + "\n";
  text += "status " + std::to_string(replay.status) + "\n";
  text += "check " + hex8(crc32(text)) + "\n";
  return text;
}

Parsed parse(std::string_view text) {
  const auto refuse = [](std::string why) { return Parsed{.replay = std::nullopt, .error = why}; };
  if (text.size() > max_bytes) {
    return refuse("it is larger than " + std::to_string(max_bytes / (1024 * 1024)) +
                  " MiB, more than any game records");
  }
  const auto first_end = text.find('\n');
  const std::string_view first = text.substr(0, std::min(first_end, text.size()));
  if (!first.starts_with(header)) return refuse("it is not a Swivlet replay");
  if (first != std::string(header) + std::to_string(format)) {
    return refuse("it is a replay of another format (\"" +
                  std::string(first.substr(0, std::min<std::size_t>(first.size(), 40))) +
                  "\"), which this game does not read");
  }
  for (const char c : text) {
    if ((c < ' ' || c > '~') && c != '\n') return refuse("it holds bytes no replay has");
  }
  // The check line last, then the body's CRC: a file cut short or changed on the way is
  // refused before any of it is read.
  if (!text.ends_with('\n')) return refuse("it is cut short (it does not end with its check)");
  const auto last_start = text.rfind('\n', text.size() - 2);
  if (last_start == text.npos) return refuse("it is cut short (it does not end with its check)");
  const std::string_view last = text.substr(last_start + 1, text.size() - last_start - 2);
  if (!last.starts_with("check ") || last.size() != 14) {
    return refuse("it is cut short (it does not end with its check)");
  }
  const std::string_view body = text.substr(0, last_start + 1);
  if (last.substr(6) != hex8(crc32(body))) {
    return refuse("it is damaged (its check does not match its contents)");
  }
  std::size_t longest = 0;
  for (std::size_t from = 0; from < body.size();) {
    const auto newline = body.find('\n', from);
    longest = std::max(longest, newline - from);
    from = newline + 1;
  }
  if (longest > max_line) return refuse("it has a line longer than any replay's");
  return Reader(body.substr(first_end + 1)).read();
}

std::string encode_compact(const Replay& replay) {
  std::string bytes(1, static_cast<char>(compact_magic));
  put(bytes, static_cast<std::uint64_t>(format));
  put(bytes, replay.version.size());
  bytes += replay.version;
  bytes.push_back(replay.layout == "arrows" ? '\1' : '\0');
  put(bytes, replay.events.size());
  Milliseconds last = 0;
  for (const Event& event : replay.events) {
    // The time from the one before, and the kind in its lowest bit.
    put(bytes, static_cast<std::uint64_t>(event.at - last) * 2 +
                   (event.kind == Event::Kind::box ? 1U : 0U));
    last = event.at;
    if (event.kind == Event::Kind::key) {
      put(bytes,
          static_cast<std::uint64_t>(event.code) | (static_cast<std::uint64_t>(event.shift) << 8));
    }
  }
  put(bytes, static_cast<std::uint64_t>(replay.end - last));
  bytes.push_back(replay.ending == Ending::closed ? '\1' : '\0');
  const auto score = static_cast<std::int64_t>(replay.score);
  put(bytes, static_cast<std::uint64_t>(score < 0 ? -2 * score - 1 : 2 * score));
  put(bytes, static_cast<std::uint64_t>(replay.status));
  const std::uint32_t sum = crc32(bytes);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((sum >> (8 * i)) & 0xFFU));

  std::string text;
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char byte : bytes) {
    bits = (bits << 8) | static_cast<std::uint8_t>(byte);
    held += 8;
    while (held >= 6) {
      held -= 6;
      text.push_back(alphabet[(bits >> held) & 63U]);
    }
  }
  if (held > 0) text.push_back(alphabet[(bits << (6 - held)) & 63U]);
  return text;
}

Parsed decode_compact(std::string_view text) {
  const auto refuse = [](std::string why) { return Parsed{.replay = std::nullopt, .error = why}; };
  if (text.size() > max_bytes) return refuse("it is longer than any game records");
  std::string bytes;
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    const auto value = alphabet.find(c);
    if (value == alphabet.npos) return refuse("it holds characters no replay's link has");
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<char>((bits >> held) & 0xFFU));
    }
  }
  // What is left is the padding of the last character: fewer than 8 bits, all zero.
  if (held >= 6 || (bits & ((1U << held) - 1)) != 0) return refuse("it is cut short or damaged");
  if (bytes.size() < 5) return refuse("it is cut short");
  const std::string_view all = bytes;
  const std::string_view content = all.substr(0, all.size() - 4);
  std::uint32_t sum = 0;
  for (int i = 0; i < 4; ++i) {
    sum |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(all[content.size() + i]))
           << (8 * i);
  }
  if (static_cast<std::uint8_t>(content.front()) != compact_magic) {
    return refuse("it is not a Swivlet replay");
  }
  if (crc32(content) != sum) return refuse("it is cut short or damaged (its check does not match)");

  Bytes in(content.substr(1));
  const auto bad = [&] { return refuse("it is not a replay this game can read"); };
  const auto version_of_format = in.get(1'000'000);
  if (!version_of_format) return bad();
  if (*version_of_format != static_cast<std::uint64_t>(format)) {
    return refuse("it is a replay of another format, which this game does not read");
  }
  Replay replay;
  const auto version_size = in.get(max_version);
  if (!version_size) return bad();
  const auto version = in.take(*version_size);
  const auto layout = in.take(1);
  if (!version || !layout || (*layout)[0] > 1) return bad();
  replay.version = std::string(*version);
  replay.layout = (*layout)[0] == 1 ? "arrows" : "keypad";
  const auto count = in.get(max_keys + max_boxes);
  if (!count) return bad();
  Milliseconds last = 0;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto step = in.get(static_cast<std::uint64_t>(max_time) * 2 + 1);
    if (!step) return bad();
    Event event{.kind = (*step & 1U) != 0 ? Event::Kind::box : Event::Kind::key,
                .at = last + static_cast<Milliseconds>(*step / 2)};
    if (event.at > max_time) return bad();
    if (event.kind == Event::Kind::key) {
      const auto key = in.get(0x7FF);
      if (!key) return bad();
      event.code = static_cast<Integer>(*key & 0xFFU);
      event.shift = static_cast<Integer>(*key >> 8);
    }
    last = event.at;
    replay.events.push_back(event);
  }
  const auto end = in.get(static_cast<std::uint64_t>(max_time));
  const auto ending = in.take(1);
  const auto score = in.get(0xFFFF);
  const auto status = in.get(255);
  if (!end || !ending || (*ending)[0] > 1 || !score || !status || !in.done()) return bad();
  replay.end = last + static_cast<Milliseconds>(*end);
  replay.ending = (*ending)[0] == 1 ? Ending::closed : Ending::game;
  replay.score =
      static_cast<Integer>((*score & 1U) != 0 ? -static_cast<std::int64_t>(*score / 2) - 1
                                              : static_cast<std::int64_t>(*score / 2));
  replay.status = static_cast<int>(*status);
  if (const auto refusal = check(replay))
    return refuse("it is not a replay this game can read: " + refusal->why);
  return {.replay = std::move(replay), .error = {}};
}

}  // namespace platform::replay
