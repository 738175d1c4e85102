#include "SignInFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace zarn::test {
namespace {

using identity::Endpoint;
using identity::Fault;

constexpr auto kStallBound = std::chrono::seconds(60);

/// Abandoning an attempt while its worker waits for the provider: the worker's late result must be dropped.
class GenerationTest : public SignInFixture {
protected:
  /// Starts a sign-in whose code exchange the provider holds.
  void startStalledSignIn() {
    provider->setFault(Endpoint::Token, Fault::stall());
    useFakeBrowser();
    makeManager();
    manager->beginSignIn();
    // Taking the delivered code starts the worker whose request the provider then holds.
    ASSERT_TRUE(pollUntil([&] { return provider->waitForStalledRequest(std::chrono::milliseconds(0)); }));
  }

  /// Starts a restore whose token request the provider holds.
  void startStalledRestore() {
    settings->setRefreshToken(provider->issueRefreshToken());
    settings->setUserName("Stored Name");
    ASSERT_TRUE(settings->save());
    provider->setFault(Endpoint::Token, Fault::stall());
    makeManager();
    manager->restoreSession();
    ASSERT_TRUE(provider->waitForStalledRequest(kStallBound));
  }

  /// Lets the held request go once the manager has moved on to a new generation, so that the worker can only
  /// publish after the abandoning operation advanced it.
  std::thread releaseAfterGenerationChange() {
    const std::int32_t started = manager->currentGeneration();
    return std::thread([this, started] {
      const auto deadline = std::chrono::steady_clock::now() + kStallBound;
      while (manager->currentGeneration() == started && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      provider->releaseStalledRequests();
    });
  }
};

TEST_F(GenerationTest, CancelDuringTheCodeExchangeDropsItsResult) {
  startStalledSignIn();
  std::thread releaser = releaseAfterGenerationChange();
  manager->cancel();
  releaser.join();

  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SignedOut);
  EXPECT_EQ(manager->errorMessage, "");
  EXPECT_EQ(manager->userEmail, "");
  EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(GenerationTest, SignOutDuringRestoreDropsItsResultAndClearsTheAccount) {
  startStalledRestore();
  std::thread releaser = releaseAfterGenerationChange();
  manager->signOut();
  releaser.join();

  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SignedOut);
  EXPECT_EQ(manager->userName, "");
  const LauncherSettings stored = reloadSettings();
  EXPECT_EQ(stored.refreshToken(), "");
  EXPECT_EQ(stored.userName(), "");
}

TEST_F(GenerationTest, DestroyingDuringRestoreSavesNothing) {
  startStalledRestore();
  const std::string savedFile = readFile(settingsPath());
  // Whenever the request goes on, the destructor waits for the worker and keeps nothing of its result.
  std::thread releaser([this] { provider->releaseStalledRequests(); });
  manager.reset();
  releaser.join();
  EXPECT_EQ(readFile(settingsPath()), savedFile);
}

TEST_F(GenerationTest, ASecondSignInDropsTheFirstAttemptsResult) {
  startStalledSignIn();
  // Whenever the first worker publishes, the second attempt joins it before clearing the slot.
  std::thread releaser([this] { provider->releaseStalledRequests(); });
  manager->beginSignIn();
  releaser.join();
  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SigningIn);
  EXPECT_EQ(manager->errorMessage, "");

  // The browser stand-in completes the second attempt.
  ASSERT_TRUE(pollWhile(SignInState::SigningIn));
  EXPECT_EQ(manager->state, SignInState::SignedIn);
}

TEST_F(GenerationTest, ACodeArrivingDuringARestoreWaitsForTheRestoreWorker) {
  settings->setRefreshToken(provider->issueRefreshToken());
  useRecordingBrowser();
  makeManager();
  manager->beginSignIn();
  const std::map<std::string, std::string> query = queryParameters(takeOpenedUrl());
  httplib::Client browser("127.0.0.1", portOf(query.at("redirect_uri")));
  ASSERT_TRUE(browser.Get("/?error=access_denied"));
  manager->poll();
  ASSERT_EQ(manager->state, SignInState::SignedOut);

  // The failed redirect left the listener up; a restore starts meanwhile and is held by the provider.
  provider->setFault(Endpoint::Token, Fault::stall());
  manager->restoreSession();
  ASSERT_TRUE(provider->waitForStalledRequest(kStallBound));
  ASSERT_TRUE(browser.Get(("/?code=not-issued&state=" + query.at("state")).c_str()));

  std::thread releaser([this] { provider->releaseStalledRequests(); });
  manager->poll();
  releaser.join();
  // The exchange of the code runs after the restore and has the last word.
  ASSERT_TRUE(pollUntil([&] { return manager->errorMessage.find("HTTP 400") != std::string::npos; }));
  EXPECT_EQ(manager->state, SignInState::SignedOut);
}

TEST_F(GenerationTest, RestoreLeavesTheGenerationAlone) {
  settings->setRefreshToken(provider->issueRefreshToken());
  makeManager();
  const std::int32_t before = manager->currentGeneration();
  manager->restoreSession();
  ASSERT_TRUE(pollWhile(SignInState::Restoring));
  EXPECT_EQ(manager->state, SignInState::SignedIn);
  EXPECT_EQ(manager->currentGeneration(), before);
}

} // namespace
} // namespace zarn::test
