// Number and text conversions and checked 16-bit arithmetic.
#include "platform/core/convert.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/core/error.h"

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

}  // namespace

std::string integer_to_text(Integer value) {
  return std::to_string(value);
}

double text_to_double(std::string_view text) {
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
#else
  // A standard library without floating-point from_chars (the browser build's): strtod in
  // the "C" locale the game never leaves reads the same decimal numbers, once the
  // hexadecimal ones it also reads are turned away.
  if (text.find_first_of("xX") != std::string_view::npos) raise_type_mismatch();
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  if (errno == ERANGE) raise_overflow();
  if (end != copy.c_str() + copy.size()) raise_type_mismatch();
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
