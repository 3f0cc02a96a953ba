// Number and text conversions and checked 16-bit arithmetic.
#include "platform/core/convert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/error.h"

#if !defined(__cpp_lib_to_chars) && defined(__EMSCRIPTEN__)
// The browser's Number() of a text (platform/web/number.cpp).
extern "C" double swivlet_page_number(const char* text);
#endif

namespace platform {

namespace {

constexpr double min16 = std::numeric_limits<Integer>::min();
constexpr double max16 = std::numeric_limits<Integer>::max();

[[noreturn]] void raise_type_mismatch() {
  throw RuntimeError(ErrorCode::type_mismatch, "Type mismatch");
}

Integer checked(int value) {
  if (value < min16 || value > max16) raise_overflow();
  return static_cast<Integer>(value);
}

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The number of a text of plain digits that a double holds exactly, as every label of the
// board carries one: at most 15 digits are below 2^53, so each step of the sum is exact and
// the result is the one from_chars (and the page's Number()) gives. Nothing for any other
// text.
std::optional<double> plain_digits(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  double value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

#if !defined(__cpp_lib_to_chars) && defined(__EMSCRIPTEN__)
// The length of the longest decimal number that the text starts with, as from_chars reads
// one: an optional minus sign, digits with an optional point (at least one digit), and an
// optional exponent; 0 when it starts with none.
std::size_t decimal_prefix(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    return at - from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  const std::size_t number = at;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return number;
  }
  return at;
}

bool has_nonzero_digit(std::string_view text) {
  for (const char c : text.substr(0, text.find_first_of("eE"))) {
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}
#endif

}  // namespace

std::string integer_to_text(Integer value) {
  return std::to_string(value);
}

double text_to_double(std::string_view text) {
  // The labels' texts, read on the shortest way: the solved check reads nine of them on every
  // tick, and the page would otherwise ask the browser's Number() for each.
  if (const std::optional<double> digits = plain_digits(text)) return *digits;
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  // from_chars takes a minus sign but no plus sign; it also takes "inf" and "nan", which
  // are not decimal numbers.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) ||
                        text.front() == '.' || text.front() == '-')) {
    raise_type_mismatch();
  }
  double value = 0;
#if defined(__cpp_lib_to_chars)
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) raise_overflow();
  if (error != std::errc() || end != text.data() + text.size()) raise_type_mismatch();
#elif defined(__EMSCRIPTEN__)
  // The browser build's standard library has no floating-point from_chars, and its strtod
  // computes in 128-bit software floating point (an eighth of the page's program). The page
  // reads the number that the text starts with, found here as from_chars finds it, with the
  // browser's own Number(), correctly rounded as from_chars is (Number alone would also read
  // "0x1F", "0b1", "0o7" and "Infinity"). As from_chars does, a number too large for a
  // double, or too small to be told from zero, is out of range before what follows it counts.
  const std::string_view number = text.substr(0, decimal_prefix(text));
  if (number.empty()) raise_type_mismatch();
  value = swivlet_page_number(std::string(number).c_str());
  if (std::isinf(value) || (value == 0 && has_nonzero_digit(number))) raise_overflow();
  if (number.size() != text.size()) raise_type_mismatch();
#else
#error "a floating-point from_chars, or the page's Number(), reads decimal numbers"
#endif
  if (!std::isfinite(value)) raise_type_mismatch();
  return value;
}

Integer text_to_integer(std::string_view text) {
  return to_integer(text_to_double(text));
}

Integer to_integer(double value) {
  if (!std::isfinite(value)) raise_overflow();
  const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
  if (rounded < min16 || rounded > max16) raise_overflow();
  return static_cast<Integer>(rounded);
}

Integer add(Integer a, Integer b) {
  return checked(int{a} + int{b});
}

Integer subtract(Integer a, Integer b) {
  return checked(int{a} - int{b});
}

Single to_single(double value) {
  if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<Single>::max()) {
    throw RuntimeError(ErrorCode::floating_point, "Floating-point error");
  }
  return static_cast<Single>(value);
}

}  // namespace platform
