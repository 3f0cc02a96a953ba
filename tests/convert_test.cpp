// Conversions and checked arithmetic: exact results in range, the runtime's errors outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/core/convert.h"
#include "platform/core/error.h"

namespace {

using platform::ErrorCode;
using platform::Integer;
using platform::RuntimeError;

// Checks conversions between numbers and text, and arithmetic limited to 16 bits, on both sides of
// each limit. Successful results are compared directly, while failing calls go through a helper
// that runs a callable and hands back the code of the RuntimeError it throws. An exception of
// another type is not caught there and fails the test by itself.
template <typename F>
ErrorCode error_of(F&& f) {
  try {
    f();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  ADD_FAILURE() << "no runtime error was raised";
  // ADD_FAILURE records the failure without leaving the function, so a value must still be
  // returned.
  return ErrorCode{};
}

TEST(IntegerToText, IsTheShortestDecimalText) {
  const std::pair<Integer, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {-120, "-120"}, {32767, "32767"}, {-32768, "-32768"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(platform::integer_to_text(value), text);
}

TEST(TextToInteger, ReadsDecimalTextsBack) {
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Spaces around the number are
  // ignored.
  const std::pair<const char*, Integer> cases[] = {
      {"1", 1},         {"9", 9},   {" 12 ", 12}, {"+5", 5}, {"-32768", -32768},
      {"32767", 32767}, {"2.5", 2}, {"3.5", 4},   {"-0", 0}, {"1e2", 100}};
  for (const auto& [text, value] : cases) EXPECT_EQ(platform::text_to_integer(text), value) << text;
}

TEST(TextToInteger, RaisesOverflowOutsideSixteenBitsAndTypeMismatchForNonNumbers) {
  const std::pair<const char*, ErrorCode> cases[] = {
      {"32768", ErrorCode::overflow},    {"-32769", ErrorCode::overflow},
      {"1e300", ErrorCode::overflow},    {"", ErrorCode::type_mismatch},
      {"  ", ErrorCode::type_mismatch},  {"abc", ErrorCode::type_mismatch},
      {"1x", ErrorCode::type_mismatch},  {"inf", ErrorCode::type_mismatch},
      {"nan", ErrorCode::type_mismatch}, {"Label10", ErrorCode::type_mismatch},
      {"--1", ErrorCode::type_mismatch}};
  for (const auto& [text, code] : cases) {
    // The text by name: clang before 16 captures no structured binding.
    EXPECT_EQ(error_of([text = text] { (void)platform::text_to_integer(text); }), code) << text;
  }
}

TEST(TextToDouble, ComparesAsNumbersNotTexts) {
  EXPECT_EQ(platform::text_to_double("3"), 3.0);
  EXPECT_EQ(platform::text_to_double("3.0"), 3.0);
  EXPECT_EQ(platform::text_to_double("-0.5"), -0.5);
}

// Plain digits take a shorter way up to 15 of them; beyond, and at 15, the number is the
// nearest double all the same.
TEST(TextToDouble, ReadsPlainDigitsExactlyAtEveryLength) {
  const std::pair<const char*, double> cases[] = {
      {"0", 0.0},
      {"007", 7.0},
      {"000000000000009", 9.0},
      {"123456789012345", 123456789012345.0},
      {"999999999999999", 999999999999999.0},
      {"9999999999999999", 1e16},  // 16 digits: rounded to the nearest double
      {"9007199254740993", 9007199254740992.0},
      {"00000000000000000001", 1.0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(platform::text_to_double(text), value) << text;
  EXPECT_FALSE(std::signbit(platform::text_to_double("0")));
  // Random digits of every length to 20, against the C library's correctly rounded reading:
  // summed digit by digit, texts of 17 digits or more would often come out one step off.
  std::uint32_t state = 1;
  for (int length = 1; length <= 20; ++length) {
    for (int i = 0; i < 200; ++i) {
      std::string text;
      for (int d = 0; d < length; ++d) {
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('0' + (state >> 16) % 10);
      }
      EXPECT_EQ(platform::text_to_double(text), std::strtod(text.c_str(), nullptr)) << text;
    }
  }
}

TEST(CheckedArithmetic, RaisesOverflowAtTheEdgesOfTheRange) {
  EXPECT_EQ(platform::add(32766, 1), 32767);
  EXPECT_EQ(platform::subtract(-32766, 2), -32768);
  EXPECT_EQ(error_of([] { (void)platform::add(32767, 1); }), ErrorCode::overflow);
  EXPECT_EQ(error_of([] { (void)platform::subtract(-32768, 2); }), ErrorCode::overflow);
  // 32767.5 lies halfway and rounds to the even 32768, one past the largest Integer.
  EXPECT_EQ(error_of([] { (void)platform::to_integer(32767.5); }), ErrorCode::overflow);
  EXPECT_EQ(error_of([] { (void)platform::to_integer(std::nan("")); }), ErrorCode::overflow);
}

TEST(ToSingle, RaisesTheFloatingPointErrorForResultsThatAreNotFinite) {
  EXPECT_EQ(platform::to_single(1200.0), 1200.0F);
  // 1e300 is finite as a double but beyond a float's largest value, about 3.4e38.
  EXPECT_EQ(error_of([] { (void)platform::to_single(1e300); }), ErrorCode::floating_point);
  EXPECT_EQ(error_of([] { (void)platform::to_single(std::numeric_limits<double>::infinity()); }),
            ErrorCode::floating_point);
}

}  // namespace
