#include "HeadlessUi.h"
#include "X11Session.h"

#include "support/ScopedEnvironment.h"
#include "ui/host/UiHost.h"
#include "ui/host/UiTheme.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <thread>

namespace zarn {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Host test window";
constexpr float kSpinnerStep = 0.037f;

#if defined(__SANITIZE_ADDRESS__)
/// The GL driver and Xlib keep allocations until exit; the theme's own code is leak-checked by the headless tests.
struct DriverAllocationsUnchecked {
  DriverAllocationsUnchecked() { __lsan_disable(); }
  ~DriverAllocationsUnchecked() { __lsan_enable(); }
};
#else
struct DriverAllocationsUnchecked {};
#endif

/// The real host with its window on a private X server.
class UiHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(xvfb.start(error)) << error;
    for (const auto& [name, value] : xvfb.windowEnvironment()) environment.set(name, value);
    UiHostDesc desc;
    desc.title = kTitle;
    desc.width = 600;
    desc.height = 400;
    desc.minWidth = 300;
    desc.minHeight = 200;
    const std::string font = test::testFontPath();
    desc.fontPath = font.c_str();
    ASSERT_TRUE(host.initialize(desc, &error)) << error;
    uiThemeInitialize(host.integration);
  }

  void TearDown() override { host.shutdown(); }

  /// One frame of the host's loop: a card with a line of text and a spinner at `spinnerTime`.
  void frame(float spinnerTime) {
    ASSERT_TRUE(host.beginFrame());
    uiThemeSetScale(host.dpiScale());
    uiThemeTick(host.frameSeconds);
    uiThemeApplyStyle();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##HostTest", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    uiThemeRoundedPanel(drawList, ImVec2(100.5f, 80.25f), ImVec2(500.5f, 330.75f), uiThemeCard(), 12.0f);
    uiThemeTextWrapped(drawList, uiThemeFont(16), ImVec2(130.3f, 100.6f), uiThemeForeground(),
                       "Finish signing in in your browser.", 340.0f, 4.0f);
    uiThemeSpinner(drawList, ImVec2(300.4f, 220.7f), 18.0f, spinnerTime, uiThemeMutedForeground());
    ImGui::End();
    float clear[4];
    uiThemeBackgroundFloat(clear);
    ASSERT_TRUE(host.presentFrame(clear));
  }

  DriverAllocationsUnchecked unchecked;
  x11test::XvfbServer xvfb;
  test::ScopedEnvironment environment;
  UiHost host;
};

TEST_F(UiHostTest, SpinnerFramesDrawnInPartsEqualTheSameFrameDrawnWhole) {
  x11test::X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = x.waitForWindow(kTitle, 30s);
  ASSERT_NE(window, 0u);

  // The first frame is drawn whole, every later one only where the spinner moved.
  constexpr int kFrames = 30;
  for (int i = 0; i < kFrames; ++i) {
    frame(kSpinnerStep * static_cast<float>(i));
  }
  const float last = kSpinnerStep * static_cast<float>(kFrames - 1);
  // An unchanged frame draws nothing, but its event wait hands the last picture to the server.
  frame(last);
  std::this_thread::sleep_for(100ms);
  const std::optional<x11test::Image> partly = x.capture(window);
  ASSERT_TRUE(partly);

  x.expose(window);
  std::this_thread::sleep_for(100ms);
  frame(last);
  frame(last);
  std::this_thread::sleep_for(100ms);
  const std::optional<x11test::Image> fully = x.capture(window);
  ASSERT_TRUE(fully);
  EXPECT_EQ(x11test::differingPixels(*partly, *fully), 0u);
}

} // namespace
} // namespace zarn
