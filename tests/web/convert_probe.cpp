// swivlet_convert_probe: reads a fixed set of texts as numbers with the runtime's
// text_to_double and prints one line for each: the text, then the double's bits in hexadecimal or
// the error it raised. Built natively and for the page (run by node), the two must print the
// same lines (web.convert): the page reads plain digits of up to 15 itself, and other numbers
// with the browser's Number(), instead of from_chars.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/convert.h"
#include "platform/core/error.h"

namespace {

std::vector<std::string> texts() {
  std::vector<std::string> all = {"0",
                                  "-0",
                                  "1",
                                  "9",
                                  "+5",
                                  " 7 ",
                                  "\t3\t",
                                  "3.0",
                                  "-0.5",
                                  ".5",
                                  "5.",
                                  "1.e5",
                                  "1e5",
                                  "1E+5",
                                  "1e-5",
                                  "00012",
                                  "1e",
                                  "1e+",
                                  "e5",
                                  ".",
                                  "-",
                                  "+",
                                  "-.",
                                  "",
                                  " ",
                                  "1 2",
                                  "--1",
                                  "+-1",
                                  "1.2.3",
                                  "0x1F",
                                  "0X1f",
                                  "0b1",
                                  "0o7",
                                  "1_000",
                                  "inf",
                                  "-inf",
                                  "Infinity",
                                  "-Infinity",
                                  "nan",
                                  "NaN",
                                  "1e308",
                                  "1.7976931348623157e308",
                                  "1.7976931348623159e308",
                                  "1e309",
                                  "-1e309",
                                  "1e-307",
                                  "1e-310",
                                  "4.9e-324",
                                  "2.5e-324",
                                  "2.4703282292062328e-324",
                                  "2e-324",
                                  "1e-400",
                                  "0e-999",
                                  "0e999",
                                  "0.0000",
                                  "-0e5",
                                  "9007199254740993",
                                  "123456789012345678901234567890",
                                  "0.1",
                                  "0.30000000000000004",
                                  "32767",
                                  "32768",
                                  "-32768.5",
                                  "2.2250738585072011e-308",
                                  "2.2250738585072012e-308",
                                  "1e23",
                                  "8.5e-323",
                                  "\xef\xbf\xbd",
                                  "1\xc3\xa9",
                                  "٣"};
  // Texts of the characters a number is made of, in every order, and decimal numbers with
  // long mantissas and exponents near the edges of a double, where rounding is hardest. The
  // generator is the probe's own, so both builds read the same texts.
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  const std::string characters = "0123456789.-+eE 0019";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (std::uint32_t n = 1 + next(10); n > 0; --n) text += characters[next(20)];
    all.push_back(text);
  }
  for (int i = 0; i < 20000; ++i) {
    std::string text = next(2) != 0u ? "-" : "";
    const std::uint32_t digits = 1 + next(30);
    const std::uint32_t point = next(digits + 1);
    for (std::uint32_t d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + next(10));
    }
    // Appended one after the other: g++ 12 takes "e" + std::to_string(...) for an overlapping
    // copy (-Wrestrict) at -O2 and above.
    text += 'e';
    text += std::to_string(static_cast<int>(next(700)) - 350);
    all.push_back(text);
  }
  // Plain digits, the labels' texts, which the page reads itself up to 15 digits: every
  // length to 20, all nines (the largest of each length) and random digits, zeros first too.
  for (std::size_t length = 1; length <= 20; ++length) all.emplace_back(length, '9');
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (std::uint32_t n = 1 + next(20); n > 0; --n) text += static_cast<char>('0' + next(10));
    all.push_back(text);
  }
  return all;
}

}  // namespace

int main() {
  for (const std::string& text : texts()) {
    try {
      const double value = platform::text_to_double(text);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      std::printf("[%s] %016llx\n", text.c_str(), static_cast<unsigned long long>(bits));
    } catch (const platform::RuntimeError& error) {
      std::printf("[%s] error %d\n", text.c_str(), static_cast<int>(error.code()));
    }
  }
  return 0;
}
