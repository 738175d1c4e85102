#include "LauncherFixture.h"

#include "DrawnText.h"
#include "ui/host/UiTheme.h"

namespace zarn::test {
namespace {

const ImVec2 kProjectsRow(105, 34);
const ImVec2 kInstallsRow(105, 76);
const ImVec2 kDownloadsRow(105, 118);
const ImVec2 kSignOut(105, 740 - 38);
constexpr ImU32 kInitialsColour = 0xFFFFFFFF;
constexpr ImU32 kSidebarNameColour = 0xFFF0F0F0;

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

/// A launcher signed in to an account of the provider.
class SignedInSidebarTest : public LauncherFixture {
protected:
  /// Signs in to an account of `userName` and `userEmail` and draws the frames that show it with its glyphs.
  void signInAs(const char* userName, const char* userEmail) {
    identity::ProviderAccount account;
    account.userName = userName;
    account.userEmail = userEmail;
    provider = std::make_unique<identity::IdentityProvider>(tls, account);
    writeConfiguration(true);
    storeRefreshToken();
    LauncherApp& launcher = makeApp();
    ASSERT_TRUE(framesUntil([&] { return launcher.signIn->state == SignInState::SignedIn; }));
    // The first frame that shows the account asks for its glyphs; the next one draws with them.
    frame();
    frame();
  }
};

TEST_F(SignedInSidebarTest, AccountNameAndEmailInAnyScriptShowTheirGlyphs) {
  signInAs("王小明", "ming@пример.рф");
  for (ImWchar c : codepointsOf("王小明")) {
    EXPECT_NE(uiThemeFont(13)->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c;
  }
  for (ImWchar c : codepointsOf("пример.рф")) {
    EXPECT_NE(uiThemeFont(11)->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c;
  }
}

TEST_F(SignedInSidebarTest, InitialsOfARightToLeftNameReadRightToLeft) {
  signInAs("דנה כהן", "dana@example.com");
  EXPECT_TRUE(findText("ןהכ הנד", kSidebarNameColour)) << "the name itself in visual order";
  EXPECT_TRUE(findText("כד", kInitialsColour)) << "the second word's initial stands left of the first's";
}

} // namespace
} // namespace zarn::test
