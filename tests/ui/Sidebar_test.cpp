#include "LauncherFixture.h"

namespace zarn::test {
namespace {

const ImVec2 kProjectsRow(105, 34);
const ImVec2 kInstallsRow(105, 76);
const ImVec2 kDownloadsRow(105, 118);
const ImVec2 kSignOut(105, 740 - 38);

/// The sidebar alone in a full window, on an unconfigured launcher (no sign-in manager).
class SidebarTest : public LauncherFixture {
protected:
  void SetUp() override {
    LauncherFixture::SetUp();
    writeConfiguration(false);
    makeApp();
  }

  void sidebarFrame(ImVec2 mouse, bool down) {
    ui->setMouse(mouse, down);
    ui->windowFrame([this] { app->drawSidebar(); });
  }

  /// Presses and releases over `at`; the last frame drawn is the one of the click.
  void clickRow(ImVec2 at) {
    sidebarFrame(at, false);
    sidebarFrame(at, true);
    sidebarFrame(at, false);
  }

  /// The top of the row drawn as active, or a negative value when none is.
  float activeRowTop() const {
    const auto fill = ui->boundsOfColour(kActiveRowFill);
    return fill ? fill->Min.y : -1.0f;
  }
};

TEST_F(SidebarTest, ProjectsRowIsActiveAtStart) {
  sidebarFrame(ImVec2(600, 400), false);
  EXPECT_NEAR(activeRowTop(), 16.0f, 1.0f);
}

TEST_F(SidebarTest, ClickOnInstallsSwitchesThePageAndShowsTheRowFromTheNextFrame) {
  clickRow(kInstallsRow);
  EXPECT_EQ(app->currentPage, LauncherPage::Installs);
  EXPECT_NEAR(activeRowTop(), 16.0f, 1.0f) << "the frame of the click still shows the old row";
  sidebarFrame(kInstallsRow, false);
  EXPECT_NEAR(activeRowTop(), 58.0f, 1.0f);
}

TEST_F(SidebarTest, ClickOnProjectsShowsNoActiveRowInTheFrameOfTheClick) {
  app->currentPage = LauncherPage::Installs;
  clickRow(kProjectsRow);
  EXPECT_EQ(app->currentPage, LauncherPage::Projects);
  EXPECT_LT(activeRowTop(), 0.0f);
  sidebarFrame(kProjectsRow, false);
  EXPECT_NEAR(activeRowTop(), 16.0f, 1.0f);
}

TEST_F(SidebarTest, DownloadsRowUnderInstallsSelectsTheDownloadsPage) {
  clickRow(kDownloadsRow);
  EXPECT_EQ(app->currentPage, LauncherPage::Downloads);
  sidebarFrame(kDownloadsRow, false);
  EXPECT_NEAR(activeRowTop(), 100.0f, 1.0f);
}

TEST_F(SidebarTest, SignOutWithoutAManagerOnlyRearmsTheUpdateCheck) {
  app->updateCheckStarted = true;
  clickRow(kSignOut);
  EXPECT_FALSE(app->updateCheckStarted);
  EXPECT_EQ(app->currentPage, LauncherPage::Projects);
}

TEST_F(SidebarTest, UserCardShowsTheAvatar) {
  sidebarFrame(ImVec2(600, 400), false);
  const auto avatar = ui->boundsOfColour(kAvatarFill);
  ASSERT_TRUE(avatar);
  EXPECT_NEAR(avatar->GetCenter().x, 12 + 22, 1.0f);
  EXPECT_NEAR(avatar->GetCenter().y, 740 - 108 + 24, 1.0f);
}

} // namespace
} // namespace zarn::test
