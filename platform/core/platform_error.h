// Failures of the platform itself (no display, no font): the program cannot run at all.
#pragma once

#include <stdexcept>

namespace platform {

// Reported as one line on stderr, and the program ends with a non-zero status.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
