#include "SignInFixture.h"

#include "support/DeepJson.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace zarn::test {
namespace {

using identity::Endpoint;
using identity::Fault;

using SignInFlowTest = SignInFixture;

// The fake browser follows the provider's redirect to the listener by itself, so this test never
// plays the redirect.
TEST_F(SignInFlowTest, InteractiveSignInReachesSignedInAndSavesTheAccount) {
  useFakeBrowser();
  SignInManager& signIn = makeManager();
  signIn.beginSignIn();
  ASSERT_EQ(signIn.state, SignInState::SigningIn);

  ASSERT_TRUE(pollWhile(SignInState::SigningIn));
  EXPECT_EQ(signIn.state, SignInState::SignedIn);
  EXPECT_EQ(signIn.errorMessage, "");
  EXPECT_EQ(signIn.userName, "Dev User");
  EXPECT_EQ(signIn.userEmail, "dev.user@example.test");

  LauncherSettings stored = reloadSettings();
  EXPECT_EQ(stored.userName(), "Dev User");
  EXPECT_EQ(stored.userEmail(), "dev.user@example.test");
  ASSERT_FALSE(stored.refreshToken().empty());
  // The whole settings file is searched for the token text, so a file that holds it verbatim
  // fails, whatever form the settings choose for it.
  EXPECT_EQ(readFile(settingsPath()).find(stored.refreshToken()), std::string::npos)
      << "the refresh token is stored in the clear";

  // The stored token is the one the provider handed out: a later start restores with it.
  *settings = stored;
  // The earlier reference signIn is not used past this point; the next manager starts from the
  // copied-in settings.
  SignInManager& nextStart = makeManager();
  // The name comes from the settings at construction, before any restore has run.
  EXPECT_EQ(nextStart.userName, "Dev User");
  nextStart.restoreSession();
  ASSERT_TRUE(pollWhile(SignInState::Restoring));
  EXPECT_EQ(nextStart.state, SignInState::SignedIn);
}

// A restore must leave the stored refresh token as it was and write the name and email the
// provider returns.
TEST_F(SignInFlowTest, RestoreKeepsTheStoredTokenAndWritesTheAccount) {
  const std::string refreshToken = provider->issueRefreshToken();
  settings->setRefreshToken(refreshToken);
  SignInManager& signIn = makeManager();
  signIn.restoreSession();
  EXPECT_EQ(signIn.state, SignInState::Restoring);

  ASSERT_TRUE(pollWhile(SignInState::Restoring));
  EXPECT_EQ(signIn.state, SignInState::SignedIn);
  EXPECT_EQ(signIn.userEmail, "dev.user@example.test");
  const LauncherSettings stored = reloadSettings();
  EXPECT_EQ(stored.refreshToken(), refreshToken);
  EXPECT_EQ(stored.userName(), "Dev User");
  EXPECT_EQ(stored.userEmail(), "dev.user@example.test");
}

/// What a manager told of its outcomes, for a test that polls only after a word, as a window that sleeps until
/// woken does. Outlives the managers it listens to.
class ToldOutcomes {
public:
  // The listener runs on whichever thread publishes, so the count is changed only under the mutex.
  void listenTo(SignInManager& signIn) {
    signIn.setChangeListener([this] {
      const std::lock_guard lock(mutex_);
      ++told_;
      condition_.notify_all();
    });
  }

  /// Polls after each word until the state leaves `waiting`; false when a wait for the next word ran out.
  bool pollWhile(SignInManager& signIn, SignInState waiting) {
    while (signIn.state == waiting) {
      std::unique_lock lock(mutex_);
      // A wait passes only on a word newer than the last one taken. A minute without one counts as
      // a lost word and returns false.
      if (!condition_.wait_for(lock, std::chrono::seconds(60), [&] { return told_ > taken_; })) return false;
      // Jumping to told_ folds several words into one poll. A word that arrives during the poll
      // below leaves told_ ahead, so the next pass does not wait.
      taken_ = told_;
      // The lock is released before polling, so a listener that fires meanwhile is not held up
      // behind it.
      lock.unlock();
      signIn.poll();
    }
    return true;
  }

private:
  std::mutex mutex_;
  std::condition_variable condition_;
  int told_ = 0;
  int taken_ = 0;
};

/// The outcomes outlive the managers, which the fixture's tear-down destroys.
class SignInToldTest : public SignInFixture {
protected:
  ToldOutcomes interactive;
  // Each manager gets its own counter, so words left over from the interactive sign-in cannot
  // satisfy the restore's waits.
  ToldOutcomes restore;
};

TEST_F(SignInToldTest, EveryOutcomeIsToldSoThatAPollAfterTheWordSeesIt) {
  useFakeBrowser();
  SignInManager& signIn = makeManager();
  interactive.listenTo(signIn);
  signIn.beginSignIn();
  // The code comes from the listener's thread, the account from the worker's.
  ASSERT_TRUE(interactive.pollWhile(signIn, SignInState::SigningIn));
  EXPECT_EQ(signIn.state, SignInState::SignedIn);

  SignInManager& nextStart = makeManager();
  restore.listenTo(nextStart);
  // The restore relies on the refresh token that the interactive sign-in has just stored.
  nextStart.restoreSession();
  ASSERT_TRUE(restore.pollWhile(nextStart, SignInState::Restoring));
  EXPECT_EQ(nextStart.state, SignInState::SignedIn);
}

TEST_F(SignInFlowTest, AWorkerThatCannotStartFailsTheRestore) {
  settings->setRefreshToken("stored-token");
  SignInManager& signIn = makeManager();
  // Waiting for the provider first means it is already serving before thread stacks run short, so
  // only the manager's worker meets the shortage.
  waitUntilProviderServes();
  {
    ThreadStackShortage shortage;
    signIn.restoreSession();
  }
  EXPECT_EQ(signIn.state, SignInState::SignedOut);
  EXPECT_EQ(signIn.errorMessage, "Could not start the sign-in.");
  // A worker that never started leaves the stored token untouched.
  EXPECT_EQ(settings->refreshToken(), "stored-token");
}

TEST_F(SignInFlowTest, RestoreWithoutAStoredTokenOnlySignsOut) {
  useRecordingBrowser();
  SignInManager& signIn = makeManager();
  signIn.beginSignIn();
  const std::map<std::string, std::string> query = queryParameters(takeOpenedUrl());
  httplib::Client browser("127.0.0.1", portOf(query.at("redirect_uri")));
  // The redirect carries no state, yet the error still ends the attempt with the provider's own
  // error text.
  ASSERT_TRUE(browser.Get("/?error=access_denied"));
  signIn.poll();
  ASSERT_FALSE(signIn.errorMessage.empty());

  // With no stored token, the restore changes only the state and keeps the earlier error message.
  signIn.restoreSession();
  EXPECT_EQ(signIn.state, SignInState::SignedOut);
  EXPECT_EQ(signIn.errorMessage, "Google sign-in was not completed (access_denied).");
}

TEST_F(SignInFlowTest, AnAnswerWithoutARefreshTokenKeepsTheStoredOne) {
  settings->setRefreshToken("earlier-token");
  // The token answer lacks refresh_token; the earlier stored token must survive rather than be
  // cleared.
  provider->setFault(Endpoint::Token, Fault::withoutField("refresh_token"));
  useFakeBrowser();
  SignInManager& signIn = makeManager();
  signIn.beginSignIn();
  ASSERT_TRUE(pollWhile(SignInState::SigningIn));
  EXPECT_EQ(signIn.state, SignInState::SignedIn);
  EXPECT_EQ(reloadSettings().refreshToken(), "earlier-token");
}

TEST_F(SignInFlowTest, AnAccountWithoutANameSignsIn) {
  // A missing name is not a failure: the user name stays empty and the email is still taken.
  provider->setFault(Endpoint::UserInfo, Fault::withoutField("name"));
  settings->setRefreshToken(provider->issueRefreshToken());
  SignInManager& signIn = makeManager();
  signIn.restoreSession();
  ASSERT_TRUE(pollWhile(SignInState::Restoring));
  EXPECT_EQ(signIn.state, SignInState::SignedIn);
  EXPECT_EQ(signIn.userName, "");
  EXPECT_EQ(signIn.userEmail, "dev.user@example.test");
}

TEST_F(SignInFlowTest, SignOutForgetsTheAccountAndSaves) {
  settings->setRefreshToken(provider->issueRefreshToken());
  settings->setUserName("Dev User");
  settings->setUserEmail("dev.user@example.test");
  // The default location is set so that the test checks that sign-out clears only the account
  // fields.
  settings->setDefaultLocation("/projects");
  ASSERT_TRUE(settings->save());
  SignInManager& signIn = makeManager();
  signIn.restoreSession();
  ASSERT_TRUE(pollWhile(SignInState::Restoring));
  ASSERT_EQ(signIn.state, SignInState::SignedIn);

  signIn.signOut();
  EXPECT_EQ(signIn.state, SignInState::SignedOut);
  EXPECT_EQ(signIn.userName, "");
  EXPECT_EQ(signIn.userEmail, "");
  const LauncherSettings stored = reloadSettings();
  EXPECT_EQ(stored.refreshToken(), "");
  EXPECT_EQ(stored.userName(), "");
  EXPECT_EQ(stored.userEmail(), "");
  EXPECT_EQ(stored.defaultLocation(), "/projects");
}

// Reach picks where the manager's requests go. Provider serves the case's fault from the fixture's
// provider. The other two swap one endpoint's port for the one untrustedEndpoints gives, which the
// expected texts show cannot be reached.
enum class Reach { Provider, UntrustedTokenEndpoint, UntrustedUserInfoEndpoint };

struct FailureCase {
  const char* name;
  Endpoint endpoint;
  Fault fault;
  Reach reach;
  /// The text after an interactive sign-in and after a restore.
  std::string signInError;
  std::string restoreError;
};

constexpr const char* kUnexpectedToken = "Google returned an unexpected token response.";
constexpr const char* kNoAccessToken = "Google did not return an access token.";
constexpr const char* kTokenUnreachable = "Could not reach Google's token endpoint. Check your connection.";
constexpr const char* kSessionInvalid = "The stored session is no longer valid.";

// Only the token status cases differ between the two paths: a restore reports any refused token as
// an invalid session, while the interactive text names the status.
const FailureCase kFailureCases[] = {
    {"TokenStatus400", Endpoint::Token, Fault::withStatus(400), Reach::Provider,
     "Google rejected the sign-in (token endpoint returned HTTP 400).", kSessionInvalid},
    {"TokenStatus503", Endpoint::Token, Fault::withStatus(503), Reach::Provider,
     "Google rejected the sign-in (token endpoint returned HTTP 503).", kSessionInvalid},
    {"TokenEmptyBody", Endpoint::Token, Fault::withBody(""), Reach::Provider, kUnexpectedToken, kUnexpectedToken},
    {"TokenArray", Endpoint::Token, Fault::withBody("[]"), Reach::Provider, kUnexpectedToken, kUnexpectedToken},
    {"TokenBrokenJson", Endpoint::Token, Fault::withBody("{\"access_token\":"), Reach::Provider,
     kUnexpectedToken, kUnexpectedToken},
    {"TokenDeeplyNested", Endpoint::Token, Fault::withBody(deeplyNestedJson()), Reach::Provider, kUnexpectedToken,
     kUnexpectedToken},
    {"TokenWithoutAccessToken", Endpoint::Token, Fault::withoutField("access_token"), Reach::Provider,
     kNoAccessToken, kNoAccessToken},
    {"TokenNumericAccessToken", Endpoint::Token, Fault::withBody("{\"access_token\":5}"), Reach::Provider,
     kNoAccessToken, kNoAccessToken},
    {"TokenUnreachable", Endpoint::Token, Fault{}, Reach::UntrustedTokenEndpoint, kTokenUnreachable,
     kTokenUnreachable},
    {"UserInfoStatus401", Endpoint::UserInfo, Fault::withStatus(401), Reach::Provider,
     "Google refused the userinfo request (HTTP 401).", "Google refused the userinfo request (HTTP 401)."},
    {"UserInfoBrokenJson", Endpoint::UserInfo, Fault::withBody("{\"email\""), Reach::Provider,
     "Google returned an unexpected userinfo response.", "Google returned an unexpected userinfo response."},
    {"UserInfoDeeplyNested", Endpoint::UserInfo, Fault::withBody(deeplyNestedJson()), Reach::Provider,
     "Google returned an unexpected userinfo response.", "Google returned an unexpected userinfo response."},
    {"UserInfoWithoutEmail", Endpoint::UserInfo, Fault::withoutField("email"), Reach::Provider,
     "Google did not return an account email.", "Google did not return an account email."},
    {"UserInfoUnreachable", Endpoint::UserInfo, Fault{}, Reach::UntrustedUserInfoEndpoint,
     "Could not reach Google's userinfo endpoint.", "Could not reach Google's userinfo endpoint."},
};

class SignInFailureTest : public SignInFixture, public ::testing::WithParamInterface<FailureCase> {
protected:
  // The fault is set before the manager is made. Only the port of the chosen endpoint is swapped,
  // and the host stays the provider's.
  SignInManager& makeFailingManager() {
    provider->setFault(GetParam().endpoint, GetParam().fault);
    OAuthEndpoints endpoints = providerEndpoints();
    if (GetParam().reach != Reach::Provider) {
      const OAuthEndpoints untrusted = untrustedEndpoints();
      // For an untrusted reach the case's Fault{} is still set but has no effect, since the
      // manager's requests to that endpoint go to the other port.
      if (GetParam().reach == Reach::UntrustedTokenEndpoint) endpoints.tokenPort = untrusted.tokenPort;
      if (GetParam().reach == Reach::UntrustedUserInfoEndpoint) endpoints.userInfoPort = untrusted.userInfoPort;
    }
    return makeManager(endpoints);
  }
};

TEST_P(SignInFailureTest, InteractiveSignInShowsTheTextAndStoresNothing) {
  useFakeBrowser();
  SignInManager& signIn = makeFailingManager();
  signIn.beginSignIn();
  ASSERT_TRUE(pollWhile(SignInState::SigningIn));
  EXPECT_EQ(signIn.state, SignInState::SignedOut);
  EXPECT_EQ(signIn.errorMessage, GetParam().signInError);
  EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

// A failed restore must leave both the manager's account fields and the saved file exactly as they
// were.
TEST_P(SignInFailureTest, RestoreShowsTheTextAndKeepsTheStoredAccount) {
  settings->setRefreshToken(provider->issueRefreshToken());
  settings->setUserName("Earlier Name");
  settings->setUserEmail("earlier@example.test");
  ASSERT_TRUE(settings->save());
  const std::string savedFile = readFile(settingsPath());

  SignInManager& signIn = makeFailingManager();
  signIn.restoreSession();
  ASSERT_TRUE(pollWhile(SignInState::Restoring));
  EXPECT_EQ(signIn.state, SignInState::SignedOut);
  EXPECT_EQ(signIn.errorMessage, GetParam().restoreError);
  EXPECT_EQ(signIn.userName, "Earlier Name");
  EXPECT_EQ(signIn.userEmail, "earlier@example.test");
  EXPECT_EQ(readFile(settingsPath()), savedFile);
}

INSTANTIATE_TEST_SUITE_P(Texts, SignInFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The provider never issued this token, so it is refused like a revoked one.
TEST_F(SignInFlowTest, ARevokedRefreshTokenIsNoLongerValid) {
  settings->setRefreshToken("revoked-token");
  SignInManager& signIn = makeManager();
  signIn.restoreSession();
  ASSERT_TRUE(pollWhile(SignInState::Restoring));
  EXPECT_EQ(signIn.errorMessage, kSessionInvalid);
}

TEST_F(SignInFlowTest, AProviderDeclineEndsTheInteractiveSignIn) {
  // The authorization page redirects with this error instead of a code, and the fake browser
  // carries it back to the listener.
  provider->setAuthorizationError("access_denied");
  useFakeBrowser();
  SignInManager& signIn = makeManager();
  signIn.beginSignIn();
  ASSERT_TRUE(pollWhile(SignInState::SigningIn));
  EXPECT_EQ(signIn.errorMessage, "Google sign-in was not completed (access_denied).");
}

} // namespace
} // namespace zarn::test
