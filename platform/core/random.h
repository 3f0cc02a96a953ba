// The runtime's random source: one fixed sequence, the same in every run.
#pragma once

#include <memory>

#include "platform/core/types.h"

namespace platform {

// A uniform source of single-precision values 0 <= r < 1. It is never seeded from anything
// variable: it is a default-constructed 32-bit Mersenne Twister (std::mt19937, whose
// sequence the C++ standard fixes), and each value is its next output's top 24 bits
// times 2^-24, so every run on every compiler draws the same values.
class RandomSource {
 public:
  RandomSource();
  ~RandomSource();
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;

  [[nodiscard]] Single next();

 private:
  struct Generator;
  std::unique_ptr<Generator> generator_;
};

}  // namespace platform
