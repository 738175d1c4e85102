/*
 * Tests the installs page against a local update server whose endpoints can be made to stall or
 * fail. The card's badge, messages and buttons are found by the colour their text is drawn in. The
 * spinner is judged by whether installsSpinnerClock advances between frames. Stalls hold the
 * update manager in Checking, Downloading or Installing so that a state can be inspected, and
 * releaseStalls lets it finish. Parameterised suites cover the busy states and the ways a run can
 * end.
 */
#include "DrawnText.h"
#include "InstallFixture.h"

#include "platform/formatting.h"
#include "support/Executables.h"
#include "ui/host/UiTheme.h"

#include <chrono>

namespace zarn::test {
namespace {

// Text colours are compared exactly with vertex colours, so they must equal the values the page
// draws with.
constexpr ImU32 kMessage = 0xFF828282;
constexpr ImU32 kNoInstallation = 0xFF3CA0EF;
constexpr ImU32 kBusyText = 0xFFB4B4B4;

/// Whether the last frame put a vertex of `colour` inside `area`.
bool drewColourWithin(ImU32 colour, const ImRect& area) {
  const ImDrawData* data = ImGui::GetDrawData();
  // Scans every vertex of every draw list. If no frame has been rendered, the draw data is null
  // and the result is false.
  for (int i = 0; data && i < data->CmdListsCount; ++i) {
    for (const ImDrawVert& vertex : data->CmdLists[i]->VtxBuffer) {
      if (vertex.col == colour && area.Contains(vertex.pos)) {
        return true;
      }
    }
  }
  return false;
}

class InstallsPageTest : public InstallFixture {
protected:
  /// Frames until the stalled download holds, then one more so that the page shows it.
  void framesUntilDownloadHolds() {
    // The comparison is exact: a count that went past kStallPoint would never match, and
    // framesUntil would fail.
    ASSERT_TRUE(framesUntil([this] { return manager().downloadedBytes() == kStallPoint; }));
    frame();
  }

  /// The progress bar's track and whether its fill is drawn.
  bool progressFillDrawn() const {
    // The track is found by its border colour, and the fill by foreground-coloured vertices inside
    // the track.
    const auto track = ui->boundsOfColour(uiThemeBorderStrong());
    return track && drewColourWithin(uiThemeForeground(), *track);
  }

  static bool anyActionButton() {
    return buttonShown("Check for updates") || buttonShown("Retry") || buttonShown("Cancel download");
  }
};

TEST_F(InstallsPageTest, BeforeTheFirstCheckTheCardShowsTheChannelAndOffersACheck) {
  writeInstallConfiguration();
  // With the manifest stalled, the check that the click starts stays in Checking and can be seen.
  stall(updateserver::Endpoint::Manifest);
  startOn(LauncherPage::Installs);
  // The page alone: no main-layout frame has started a check yet. The editor is looked for off the UI thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Draws only the page, at most until the 60-second deadline, while the editor is being looked
  // for off the UI thread.
  do {
    ui->windowFrame([this] { app->drawInstallsPage(); });
  } while (!app->outsideView.editorExecutable && std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(findText("Installs", kPageTitle));
  EXPECT_TRUE(findText("ZARN Editor", kPageTitle));
  EXPECT_TRUE(findText("Idle"));
  EXPECT_TRUE(findText("No editor installation found.", kNoInstallation));
  EXPECT_TRUE(findText("Channel: Stable - Linux x86_64", kMessage));
  const auto check = findText("Check for updates", kButtonLabel);
  ASSERT_TRUE(check);

  // Three frames: hover, press and release. The check starts on the release.
  ui->setMouse(check->GetCenter(), false);
  ui->windowFrame([this] { app->drawInstallsPage(); });
  ui->setMouse(check->GetCenter(), true);
  ui->windowFrame([this] { app->drawInstallsPage(); });
  ui->setMouse(check->GetCenter(), false);
  ui->windowFrame([this] { app->drawInstallsPage(); });
  EXPECT_EQ(manager().state(), EditorUpdateState::Checking);
  ui->windowFrame([this] { app->drawInstallsPage(); });
  EXPECT_TRUE(findText("Checking..."));
}

struct BusyCase {
  const char* name;
  updateserver::Endpoint stalled;
  EditorUpdateState state;
  const char* badge;
  const char* text;
};

class InstallsBusyTest : public InstallsPageTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(InstallsBusyTest, SpinnerRunsWhileBusyThenTheCardShowsTheInstalledVersion) {
  const BusyCase& busy = GetParam();
  writeInstallConfiguration();
  publishEditor("2.4.1");
  stall(busy.stalled);
  startOn(LauncherPage::Installs);
  // One more frame after the state is reached, so the page draws that state.
  ASSERT_TRUE(framesUntil([&] { return manager().state() == busy.state; }));
  frame();
  EXPECT_TRUE(findText(busy.badge));
  EXPECT_TRUE(findText(busy.text, kBusyText));
  EXPECT_TRUE(findText("ZARN Editor", kPageTitle));
  EXPECT_FALSE(anyActionButton()) << "a check or an installation cannot be cancelled";
  const float clock = app->installsSpinnerClock;
  frame();
  EXPECT_GT(app->installsSpinnerClock, clock);

  updates().releaseStalls();
  framesUntilIdle();
  ASSERT_EQ(manager().state(), EditorUpdateState::Installed) << manager().statusMessage();
  // Once a version is installed, the title changes from the generic name to the version.
  ASSERT_TRUE(framesUntil([] { return findText("ZARN 2.4.1", kPageTitle).has_value(); }));
  EXPECT_FALSE(findText("ZARN Editor", kPageTitle));
  EXPECT_TRUE(findText("Installed"));
  EXPECT_TRUE(findTextContaining("version 2.4.1", kMessage));
  EXPECT_TRUE(buttonShown("Check for updates"));
  // The spinner has stopped if its clock stays the same over two frames.
  const float stopped = app->installsSpinnerClock;
  frame();
  frame();
  EXPECT_EQ(app->installsSpinnerClock, stopped);
}

INSTANTIATE_TEST_SUITE_P(States, InstallsBusyTest,
                         ::testing::Values(BusyCase{"checking", updateserver::Endpoint::Manifest,
                                                    EditorUpdateState::Checking, "Checking", "Checking..."},
                                           BusyCase{"installing", updateserver::Endpoint::Verification,
                                                    EditorUpdateState::Installing, "Installing", "Installing..."}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(InstallsPageTest, CancelDownloadEndsInFailedAndRetryInstalls) {
  writeInstallConfiguration();
  publishEditor("2.4.1");
  stall(updateserver::Endpoint::Package);
  startOn(LauncherPage::Installs);
  framesUntilDownloadHolds();
  const std::uint64_t total = manager().totalBytes();
  // A total above 2 * kStallPoint shows the download holds well before the end of the package.
  ASSERT_GT(total, 2 * kStallPoint);
  EXPECT_TRUE(findText("Downloading"));
  EXPECT_TRUE(findTextContaining("Downloading editor 2.4.1", kMessage));
  // 64.0 KB is kStallPoint written out, and the total uses the same formatByteSize as the page.
  EXPECT_TRUE(findText("64.0 KB / " + formatByteSize(static_cast<std::int64_t>(total)), kProgressText));
  EXPECT_TRUE(progressFillDrawn());
  const float clock = app->installsSpinnerClock;
  frame();
  EXPECT_EQ(app->installsSpinnerClock, clock) << "no spinner while downloading";

  // The server still sends nothing: the cancel itself ends the transfer.
  clickButton("Cancel download");
  framesUntilIdle();
  frame();
  EXPECT_EQ(manager().state(), EditorUpdateState::Failed);
  EXPECT_TRUE(findText("Failed"));
  EXPECT_TRUE(findText("Download cancelled.", kMessage));
  EXPECT_FALSE(buttonShown("Check for updates"));
  // The stall is released after the cancel, so the download that Retry starts is not held again.
  updates().releaseStalls();

  clickButton("Retry");
  EXPECT_EQ(manager().state(), EditorUpdateState::Checking);
  framesUntilIdle();
  frame();
  EXPECT_EQ(manager().state(), EditorUpdateState::Installed) << manager().statusMessage();
  EXPECT_TRUE(framesUntil([] { return findText("ZARN 2.4.1", kPageTitle).has_value(); }));
}

TEST_F(InstallsPageTest, DownloadWithoutADeclaredSizeShowsUnknownAndAnEmptyBar) {
  writeInstallConfiguration();
  publishEditor("2.4.1");
  // A chunked package declares no size, so totalBytes stays 0, the text reads "unknown" and the
  // bar has no fill.
  updates().setChunkedPackage(true);
  stall(updateserver::Endpoint::Package);
  startOn(LauncherPage::Installs);
  framesUntilDownloadHolds();
  EXPECT_EQ(manager().totalBytes(), 0u);
  EXPECT_TRUE(findText("64.0 KB / unknown", kProgressText));
  EXPECT_TRUE(ui->boundsOfColour(uiThemeBorderStrong())) << "the track is drawn";
  EXPECT_FALSE(progressFillDrawn());
}

struct EndCase {
  const char* name;
  bool withServer;
  bool localEditor;
  const char* badge;
  const char* message;
  const char* button;
};

class InstallsEndTest : public InstallsPageTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(InstallsEndTest, EndOfARunShowsItsBadgeMessageAndAction) {
  const EndCase& end = GetParam();
  writeInstallConfiguration(end.withServer);
  // Every manifest request returns 500. Without a server configured, no manifest is requested, so
  // the idle and offline cases end without contacting it.
  updates().setFault(updateserver::Endpoint::Manifest, updateserver::Fault{updateserver::FaultKind::Status, 500, {}});
  if (end.localEditor) {
    writeScript(launcherFolder() / "editor" / "editor", "exit 0\n");
  }
  startOn(LauncherPage::Installs);
  framesUntilIdle();
  frame();
  EXPECT_TRUE(findText(end.badge));
  EXPECT_TRUE(findText(end.message, kMessage));
  EXPECT_TRUE(buttonShown(end.button));
  EXPECT_TRUE(findText("ZARN Editor", kPageTitle)) << "no version file was written";
}

INSTANTIATE_TEST_SUITE_P(
    States, InstallsEndTest,
    ::testing::Values(EndCase{"idle", false, false, "Idle",
                              "Update server not configured. Please locate or install ZARN Editor.",
                              "Check for updates"},
                      EndCase{"offline", false, true, "Installed (offline)", "Installed (offline mode)",
                              "Check for updates"},
                      EndCase{"failed", true, false, "Failed", "The update server returned HTTP 500 for the manifest.",
                              "Retry"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace zarn::test
