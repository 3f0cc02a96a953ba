// Number and text conversions and checked 16-bit arithmetic, as the game uses them.
//
// Every operation is range-tested: a result outside -32768..32767 raises the runtime's
// overflow error (code 6); text that is not a number raises a type mismatch (code 13);
// a floating-point result that is not finite raises the floating-point error (code 11).
#pragma once

#include <string>
#include <string_view>

#include "platform/core/types.h"

namespace platform {

// Shortest decimal text: no leading space, a minus sign when negative ("-120").
[[nodiscard]] std::string integer_to_text(Integer value);

// Decimal text (optional surrounding spaces, optional sign, optional fraction and exponent)
// to a double. Raises a type mismatch for anything else, including the empty text.
[[nodiscard]] double text_to_double(std::string_view text);

// Decimal text to a 16-bit integer: text_to_double, then to_integer.
[[nodiscard]] Integer text_to_integer(std::string_view text);

// A double to a 16-bit integer, rounding halves to even; overflow outside the range.
[[nodiscard]] Integer to_integer(double value);

// Checked 16-bit addition and subtraction.
[[nodiscard]] Integer add(Integer a, Integer b);
[[nodiscard]] Integer subtract(Integer a, Integer b);

// A double result stored as a single: raises the floating-point error when the result
// is not finite (invalid operation, division by zero) or too large for a single.
[[nodiscard]] Single to_single(double value);

}  // namespace platform
