// The runtime's ends: an error in a handler and the form's own end stop everything after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clocks.h"
#include "faces.h"
#include "platform/core/error.h"
#include "platform/headless/headless_port.h"

namespace {

using platform::HeadlessPort;
using testing_support::Clocks;

TEST(Runtime, ARuntimeErrorInAHandlerIsReportedAndEndsTheProgramWithAnErrorStatus) {
  HeadlessPort backend{testing_support::desktop_faces()};
  Clocks form(backend);
  form.tens.Tick = [] { throw platform::RuntimeError(platform::ErrorCode::overflow, "Overflow"); };
  backend.load(form);
  backend.advance(100);
  EXPECT_TRUE(backend.ended());
  EXPECT_NE(backend.exit_status(), 0);
  EXPECT_EQ(backend.messages(), (std::vector<std::string>{"Run-time error '6': Overflow"}));
  EXPECT_EQ(form.count("fast"), 1);  // nothing ticks after the end
}

TEST(Runtime, EndStopsTheHandlerAndEverythingAfterIt) {
  HeadlessPort backend{testing_support::desktop_faces()};
  Clocks form(backend);
  bool after_end = false;
  form.KeyDown = [&](platform::Integer&, platform::Integer) {
    form.end();
    after_end = true;
  };
  backend.load(form);
  backend.press(27);
  EXPECT_TRUE(backend.ended());
  EXPECT_EQ(backend.exit_status(), 0);
  EXPECT_FALSE(after_end);
  backend.advance(100);
  EXPECT_TRUE(form.log.empty());
}

}  // namespace
