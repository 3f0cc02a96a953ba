// The runtime's random source.
#include "platform/core/random.h"

#include <random>

namespace platform {

struct RandomSource::Generator {
  std::mt19937 engine;  // default seed 5489
};

RandomSource::RandomSource() : generator_(std::make_unique<Generator>()) {}
RandomSource::~RandomSource() = default;

Single RandomSource::next() {
  constexpr Single scale = 1.0F / 16777216.0F;  // 2^-24: exact in single precision
  return static_cast<Single>(generator_->engine() >> 8) * scale;
}

}  // namespace platform
