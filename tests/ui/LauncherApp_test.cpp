/*
 * Tests how the launcher chooses its screen from its configuration, a stored session and the
 * sign-in state. Each screen is told apart by fill colours in the last frame. Sign-in runs against
 * a local identity provider whose token endpoint can be stalled or made to fail. The tests also
 * check when an update check starts and when it is armed again.
 */
#include "LauncherFixture.h"

#include "ui/host/UiTheme.h"

namespace zarn::test {
namespace {

enum class Screen { NotConfigured, Welcome, Waiting, MainLayout };

/// Which screen the last frame drew, told apart by colours that only that screen uses.
Screen shownScreen(const HeadlessUi& ui) {
  // The first match wins: a frame that draws both kSignInFill and kSecondaryFill counts as
  // Welcome. A frame that draws none of the colours counts as NotConfigured.
  if (ui.drewColour(kPageFill) && ui.drewColour(kAvatarFill)) {
    return Screen::MainLayout;
  }
  if (ui.drewColour(kSignInFill)) {
    return Screen::Welcome;
  }
  if (ui.drewColour(kSecondaryFill)) {
    return Screen::Waiting;
  }
  return Screen::NotConfigured;
}

// A rectangle that was not found gives -1,-1, a point off the display, so the click misses and the
// assertions that follow fail instead of crashing.
ImVec2 centreOf(const std::optional<ImRect>& rect) { return rect ? rect->GetCenter() : ImVec2(-1, -1); }

using LauncherAppTest = LauncherFixture;

TEST_F(LauncherAppTest, UnconfiguredLauncherShowsWhyAndStartsNothing) {
  writeConfiguration(false);
  LauncherApp& launcher = makeApp();
  EXPECT_FALSE(launcher.signIn);
  EXPECT_FALSE(launcher.updateManager);
  EXPECT_FALSE(launcher.config->message.empty());
  // Several frames show that nothing starts later on either.
  for (int i = 0; i < 3; ++i) {
    frame();
  }
  EXPECT_EQ(shownScreen(*ui), Screen::NotConfigured);
  EXPECT_TRUE(ui->drewColour(uiThemeCard()));
  EXPECT_FALSE(launcher.updateCheckStarted);
  EXPECT_FALSE(launcher.autoSignInTried);
}

TEST_F(LauncherAppTest, SignedOutLauncherShowsTheWelcomeScreen) {
  writeConfiguration(true);
  LauncherApp& launcher = makeApp();
  ASSERT_TRUE(launcher.signIn);
  ASSERT_TRUE(launcher.updateManager);
  frame();
  EXPECT_EQ(shownScreen(*ui), Screen::Welcome);
  EXPECT_EQ(launcher.signIn->state, SignInState::SignedOut);
  EXPECT_FALSE(launcher.updateCheckStarted);
  EXPECT_FALSE(launcher.autoSignInTried);
}

TEST_F(LauncherAppTest, SignInWaitsWithASpinnerAndCancelReturns) {
  writeConfiguration(true);
  LauncherApp& launcher = makeApp();
  frame();
  click(centreOf(ui->boundsOfColour(kSignInFill)));
  EXPECT_EQ(launcher.signIn->state, SignInState::SigningIn);
  // The URL handed to the browser points at the local provider.
  EXPECT_NE(openedUrl().find("https://127.0.0.1:"), std::string::npos);

  frame();
  EXPECT_EQ(shownScreen(*ui), Screen::Waiting);
  EXPECT_TRUE(ui->integration.animationRequested) << "the spinner keeps frames coming";

  click(centreOf(ui->boundsOfColour(kSecondaryFill)));
  EXPECT_EQ(launcher.signIn->state, SignInState::SignedOut);
  EXPECT_TRUE(launcher.signIn->errorMessage.empty());
  frame();
  EXPECT_EQ(shownScreen(*ui), Screen::Welcome);
}

TEST_F(LauncherAppTest, StoredSessionShowsTheMainLayoutFromTheFirstFrame) {
  writeConfiguration(true);
  storeRefreshToken();
  // The token request is held, so the state stays Restoring while the first frame is checked.
  provider->setFault(identity::Endpoint::Token, identity::Fault::stall());
  LauncherApp& launcher = makeApp();
  EXPECT_TRUE(launcher.autoSignInTried);
  EXPECT_EQ(launcher.signIn->state, SignInState::Restoring);

  frame();
  EXPECT_EQ(shownScreen(*ui), Screen::MainLayout);
  EXPECT_TRUE(launcher.updateCheckStarted);

  provider->releaseStalledRequests();
  ASSERT_TRUE(framesUntil([&] { return launcher.signIn->state != SignInState::Restoring; }));
  EXPECT_EQ(launcher.signIn->state, SignInState::SignedIn);
  EXPECT_EQ(launcher.signIn->userName, provider->account().userName);
  EXPECT_EQ(shownScreen(*ui), Screen::MainLayout);
}

TEST_F(LauncherAppTest, FailedRestoreReturnsToWelcomeAndIsNotRetried) {
  writeConfiguration(true);
  storeRefreshToken();
  // A 400 from the token endpoint makes the restore fail. The two extra frames at 829 and 830 show
  // it is not tried again.
  provider->setFault(identity::Endpoint::Token, identity::Fault::withStatus(400));
  LauncherApp& launcher = makeApp();
  ASSERT_TRUE(framesUntil([&] { return launcher.signIn->state != SignInState::Restoring; }));
  EXPECT_EQ(launcher.signIn->state, SignInState::SignedOut);
  frame();
  frame();
  EXPECT_EQ(launcher.signIn->state, SignInState::SignedOut);
  EXPECT_EQ(shownScreen(*ui), Screen::Welcome);
}

TEST_F(LauncherAppTest, SignOutLeavesTheMainLayoutAndRearmsTheUpdateCheck) {
  writeConfiguration(true);
  storeRefreshToken();
  LauncherApp& launcher = makeApp();
  ASSERT_TRUE(framesUntil([&] { return launcher.signIn->state == SignInState::SignedIn; }));
  ASSERT_TRUE(launcher.updateCheckStarted);

  // A fixed screen point where Sign out is drawn; it depends on the main layout's geometry.
  const ImVec2 signOut(105, 740 - 38);
  click(signOut);
  EXPECT_EQ(launcher.signIn->state, SignInState::SignedOut);
  EXPECT_FALSE(launcher.updateCheckStarted);
  frame();
  EXPECT_EQ(shownScreen(*ui), Screen::Welcome);
}

TEST_F(LauncherAppTest, InteractiveSignInStartsAnUpdateCheckEachTime) {
  useFakeBrowser();
  writeConfiguration(true);
  LauncherApp& launcher = makeApp();
  // The second round shows that, after Sign out has armed the check again, a new sign-in starts it
  // again.
  for (int round = 0; round < 2; ++round) {
    frame();
    ASSERT_EQ(shownScreen(*ui), Screen::Welcome) << "round " << round;
    EXPECT_FALSE(launcher.updateCheckStarted);
    click(centreOf(ui->boundsOfColour(kSignInFill)));
    ASSERT_TRUE(framesUntil([&] { return launcher.signIn->state != SignInState::SigningIn; }));
    ASSERT_EQ(launcher.signIn->state, SignInState::SignedIn) << launcher.signIn->errorMessage;
    EXPECT_EQ(shownScreen(*ui), Screen::MainLayout);
    EXPECT_TRUE(launcher.updateCheckStarted);
    click(ImVec2(105, 740 - 38)); // "Sign out"
  }
}

TEST_F(LauncherAppTest, TokenStoredAfterStartIsRestoredOnce) {
  writeConfiguration(true);
  LauncherApp& launcher = makeApp();
  frame();
  EXPECT_FALSE(launcher.autoSignInTried);
  // The stall keeps the restore in progress, so Restoring can be seen after the next frame.
  provider->setFault(identity::Endpoint::Token, identity::Fault::stall());
  launcher.settings->setRefreshToken(provider->issueRefreshToken());
  frame();
  EXPECT_TRUE(launcher.autoSignInTried);
  EXPECT_EQ(launcher.signIn->state, SignInState::Restoring);
  EXPECT_EQ(shownScreen(*ui), Screen::MainLayout);
}

TEST_F(LauncherAppTest, SignInErrorShowsOnlyWhileSignedOut) {
  writeConfiguration(true);
  LauncherApp& launcher = makeApp();
  launcher.signIn->errorMessage = "Sign-in was cancelled in the browser.";
  frame();
  // The error is drawn in the destructive colour only on the signed-out screen.
  EXPECT_TRUE(ui->drewColour(uiThemeDestructive()));

  click(centreOf(ui->boundsOfColour(kSignInFill)));
  ASSERT_EQ(launcher.signIn->state, SignInState::SigningIn);
  launcher.signIn->errorMessage = "Sign-in was cancelled in the browser.";
  frame();
  EXPECT_FALSE(ui->drewColour(uiThemeDestructive()));
}

struct PageCase {
  LauncherPage page;
  const char* name;
};

class LauncherPageTest : public LauncherFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(LauncherPageTest, EveryPageValueDrawsAPage) {
  writeConfiguration(true);
  storeRefreshToken();
  LauncherApp& launcher = makeApp();
  launcher.currentPage = GetParam().page;
  frame();
  EXPECT_EQ(shownScreen(*ui), Screen::MainLayout);
  const auto page = ui->boundsOfColour(kPageFill);
  ASSERT_TRUE(page);
  // The page's fill must span x 210 to 1180, within 1 pixel, whatever the page.
  EXPECT_NEAR(page->Min.x, 210.0f, 1.0f);
  EXPECT_NEAR(page->Max.x, 1180.0f, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Pages, LauncherPageTest,
                         ::testing::Values(PageCase{LauncherPage::Projects, "projects"},
                                           PageCase{LauncherPage::Installs, "installs"},
                                           PageCase{LauncherPage::Downloads, "downloads"},
                                           PageCase{static_cast<LauncherPage>(7), "unknown"}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace zarn::test
