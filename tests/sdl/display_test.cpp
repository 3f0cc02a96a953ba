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

TEST(ScreenShareScale, IsTheScreensWidthOver800RoundedAndAtLeastOne) {
  const std::pair<int, int> cases[] = {{800, 1},  {1024, 1},  {1199, 1}, {1200, 2},
                                       {1366, 2}, {1920, 2},  {2000, 3}, {2560, 3},
                                       {3840, 5}, {7680, 10}, {0, 1},    {-1, 1}};
  for (const auto& [width, scale] : cases) {
    EXPECT_EQ(platform::screen_share_scale(width), scale) << width;
  }
  EXPECT_EQ(platform::screen_share_scale(std::numeric_limits<int>::max()), platform::max_scale);
}

}  // namespace
