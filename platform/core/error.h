// Runtime errors raised inside event handlers, and the end of the program.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Error numbers the runtime raises.
enum class ErrorCode : int {
  overflow = 6,
  type_mismatch = 13,
  floating_point = 11,
};

// A runtime error: the game handles none. The runtime catches it around every event
// handler, reports it (message box and stderr) and ends the program with a non-zero status.
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(ErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}

  [[nodiscard]] ErrorCode code() const { return code_; }
  // "Run-time error '6': Overflow"
  [[nodiscard]] std::string report() const {
    return "Run-time error '" + std::to_string(static_cast<int>(code_)) + "': " + what();
  }

 private:
  ErrorCode code_;
};

[[noreturn]] inline void raise_overflow() {
  throw RuntimeError(ErrorCode::overflow, "Overflow");
}

// Thrown by Form::end(): unwinds the handler that ended the program, so that nothing after
// the end runs. Not an error; the runtime turns it into exit status 0. Deliberately not
// derived from std::exception, so that no ordinary catch can swallow it.
struct ProgramEnd {};

}  // namespace platform
