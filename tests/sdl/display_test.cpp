// The desktop's scale, read from its dpi setting.
#include "platform/sdl/display.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace {

TEST(DesktopScale, IsTheDesktopDpiOver96RoundedAndAtLeastOne) {
  const std::pair<double, int> cases[] = {
      {96, 1},  {120, 1}, {143, 1}, {144, 2}, {192, 2},
      {288, 3}, {48, 1},  {0, 1},   {-96, 1}, {std::numeric_limits<double>::quiet_NaN(), 1}};
  for (const auto& [dpi, scale] : cases) EXPECT_EQ(platform::scale_for_dpi(dpi), scale) << dpi;
  // Beyond any screen the scale is held at the largest, never rounded into an overflow.
  constexpr double infinity = std::numeric_limits<double>::infinity();
  for (const double dpi : {1e300, infinity}) {
    EXPECT_EQ(platform::scale_for_dpi(dpi), platform::max_scale) << dpi;
  }
  EXPECT_EQ(platform::scale_for_dpi(-infinity), 1);
}

}  // namespace
