// The form runtime's value types: 16-bit integers, single-precision twips, colours.
#pragma once

#include <cstdint>

namespace platform {

// The game's integer type: signed 16 bits, range-tested (see convert.h).
using Integer = std::int16_t;

// Single-precision numbers: shape places in twips and the random source's values.
using Single = float;

// A colour: 0x00BBGGRR (red in the low byte), or a system-colour reference 0x800000nn.
using Colour = std::uint32_t;

// Milliseconds on the runtime's clock (virtual in the headless backend).
using Milliseconds = std::int64_t;

// Twips: 1/1440 inch, 15 to a pixel at 96 dots per inch.
inline constexpr int twips_per_pixel = 15;

// System-colour references the runtime resolves when it draws.
namespace system_colour {
inline constexpr Colour button_face = 0x8000000F;
inline constexpr Colour button_text = 0x80000012;
inline constexpr Colour window_text = 0x80000008;
}  // namespace system_colour

}  // namespace platform
