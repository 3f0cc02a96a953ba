// The desktop's faces for the tests' headless ports: one source for the whole test program,
// so that each font is looked up once.
#pragma once

#include "platform/fontconfig/faces.h"

namespace testing_support {

inline platform::FontconfigFaces& desktop_faces() {
  static platform::FontconfigFaces faces;
  return faces;
}

}  // namespace testing_support
