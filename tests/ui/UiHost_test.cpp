#include "HeadlessUi.h"
#include "RestBound.h"
#include "X11Session.h"

#include "support/ScopedEnvironment.h"
#include "ui/host/UiHost.h"
#include "ui/host/UiTheme.h"
#include "ui/host/WindowWake.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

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

  /// One frame of the host's loop, with `draw` inside a window over the whole display.
  void frame(const std::function<void()>& draw) {
    ASSERT_TRUE(host.beginFrame());
    uiThemeSetScale(host.dpiScale());
    uiThemeTick(host.frameSeconds);
    uiThemeApplyStyle();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##HostTest", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    draw();
    ImGui::End();
    float clear[4];
    uiThemeBackgroundFloat(clear);
    ASSERT_TRUE(host.presentFrame(clear));
  }

  /// A card with a line of text and a spinner at `spinnerTime`.
  void frame(float spinnerTime) {
    frame([spinnerTime] {
      ImDrawList* drawList = ImGui::GetWindowDrawList();
      uiThemeRoundedPanel(drawList, ImVec2(100.5f, 80.25f), ImVec2(500.5f, 330.75f), uiThemeCard(), 12.0f);
      uiThemeTextWrapped(drawList, uiThemeFont(16), ImVec2(130.3f, 100.6f), uiThemeForeground(),
                         "Finish signing in in your browser.", 340.0f, 4.0f);
      uiThemeSpinner(drawList, ImVec2(300.4f, 220.7f), 18.0f, spinnerTime, uiThemeMutedForeground());
    });
  }

  /// Frames until `done` holds after one; false after the bound. A frame that rests past it is ended by an
  /// expose, and what it shows does not count.
  bool framesUntil(const std::function<void()>& draw, const std::function<bool()>& done) {
    const x11test::RestBound bound(60s, [this] {
      x11test::X11Client client(xvfb.display());
      client.expose(client.waitForWindow(kTitle, 30s));
    });
    while (!bound.passed()) {
      frame(draw);
      if (!bound.passed() && done()) return true;
    }
    return false;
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

/// What Dear ImGui made of the left button in one frame.
struct PointerFrame {
  ImVec2 at;
  bool down = false;
  bool clicked = false;
  bool doubleClicked = false;
  bool released = false;
  ImVec2 drag;
};

class UiHostInputTest : public UiHostTest {
protected:
  void SetUp() override {
    UiHostTest::SetUp();
    x = std::make_unique<x11test::X11Client>(xvfb.display());
    ASSERT_TRUE(x->connected());
    ASSERT_TRUE(x->hasXTest());
    window = x->waitForWindow(kTitle, 30s);
    ASSERT_NE(window, 0u);
    // How quickly frames follow each other is not what these tests look at.
    ImGui::GetIO().MouseDoubleClickTime = 30.0f;
  }

  /// Frames until `releases` releases were seen with the pointer at (x, y); what each frame saw.
  std::vector<PointerFrame> framesUntilReleasedAt(int px, int py, int releases = 1) {
    std::vector<PointerFrame> seen;
    int releasedThere = 0;
    const auto record = [&] {
      const ImGuiIO& io = ImGui::GetIO();
      seen.push_back({io.MousePos, io.MouseDown[0], ImGui::IsMouseClicked(0), ImGui::IsMouseDoubleClicked(0),
                      ImGui::IsMouseReleased(0), ImGui::GetMouseDragDelta(0)});
      releasedThere += seen.back().released && seen.back().at.x == static_cast<float>(px) &&
                       seen.back().at.y == static_cast<float>(py);
    };
    EXPECT_TRUE(framesUntil(record, [&] { return releasedThere == releases; }));
    return seen;
  }

  std::unique_ptr<x11test::X11Client> x;
  unsigned long window = 0;
};

// The input goes out while no frame runs, so the next frame's event wait reads all of it in one batch.
TEST_F(UiHostInputTest, ADoubleClickReadInOneBatchIsADoubleClick) {
  x->movePointer(window, 200, 150);
  for (const bool pressed : {true, false, true, false}) x->setLeftButton(pressed);

  const std::vector<PointerFrame> seen = framesUntilReleasedAt(200, 150, 2);
  int clicks = 0;
  int doubleClicks = 0;
  for (const PointerFrame& frame : seen) {
    clicks += frame.clicked;
    doubleClicks += frame.doubleClicked;
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(doubleClicks, 1);
}

TEST_F(UiHostInputTest, APressDragReleaseReadInOneBatchDragsBeforeItReleases) {
  x->movePointer(window, 100, 100);
  x->setLeftButton(true);
  x->movePointer(window, 160, 120);
  x->movePointer(window, 220, 140);
  x->setLeftButton(false);

  const std::vector<PointerFrame> seen = framesUntilReleasedAt(220, 140);
  const auto dragged = std::find_if(seen.begin(), seen.end(), [](const PointerFrame& frame) {
    return frame.down && frame.at.x == 220.0f && frame.at.y == 140.0f;
  });
  ASSERT_NE(dragged, seen.end());
  EXPECT_EQ(dragged->drag.x, 120.0f);
  EXPECT_EQ(dragged->drag.y, 40.0f);
  const auto pressed = std::find_if(seen.begin(), seen.end(), [](const PointerFrame& frame) { return frame.clicked; });
  ASSERT_NE(pressed, seen.end());
  EXPECT_EQ(pressed->at.x, 100.0f);
  EXPECT_EQ(pressed->at.y, 100.0f);
}

/// The window rests without a time-out: a frame follows a worker's request, and nothing else.
class UiHostRestTest : public UiHostTest {
protected:
  /// Connected to the host until its shutdown in the tear-down.
  WindowWake wake;
};

/// Waits for `done` for a while; false when it did not come.
bool waitFor(const std::atomic<bool>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!done.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  return done.load();
}

TEST_F(UiHostRestTest, AWorkersRequestEndsTheRest) {
  x11test::X11Client x(xvfb.display());
  const unsigned long window = x.waitForWindow(kTitle, 30s);
  ASSERT_NE(window, 0u);
  host.connectWake(wake);
  std::atomic<bool> resting{false};
  std::atomic<bool> published{false};
  std::atomic<bool> shown{false};
  host.onRest = [&] { resting.store(true); };

  bool shownInTime = true;
  std::thread worker([&] {
    waitFor(resting);
    published.store(true);
    wake.request();
    // A request that got lost would leave the window resting for good; an expose ends that, and the case fails.
    shownInTime = waitFor(shown);
    if (!shownInTime) x.expose(window);
  });
  ASSERT_TRUE(framesUntil([&] { shown.store(published.load()); }, [&] { return shown.load(); }));
  worker.join();
  EXPECT_TRUE(resting.load());
  EXPECT_TRUE(shownInTime);
}

} // namespace
} // namespace zarn
