#include "ui/host/X11ErrorReporting.h"

#include "X11Session.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace zarn {
namespace {

/// A window id that no client made.
constexpr Window kNoSuchWindow = 0x7ffffff0;

TEST(X11ErrorReportingTest, AProtocolErrorIsWrittenOnceAndTheProgramGoesOn) {
  x11test::XvfbServer xvfb;
  std::string error;
  ASSERT_TRUE(xvfb.start(error)) << error;
  Display* display = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(display, nullptr);
  reportX11ErrorsAndGoOn();

  // The same refused request three times, then a different one.
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    XMapWindow(display, kNoSuchWindow);
    XSync(display, False);
  }
  XFreePixmap(display, kNoSuchWindow);
  XSync(display, False);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Launcher] X error BadWindow (invalid Window parameter) in request 8.0; the window goes on.\n"
            "[Launcher] X error BadPixmap (invalid Pixmap parameter) in request 54.0; the window goes on.\n");
  XCloseDisplay(display);
}

} // namespace
} // namespace zarn
