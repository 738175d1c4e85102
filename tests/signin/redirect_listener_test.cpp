#include "LoopbackClients.h"
#include "SignInFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace zarn::test {
namespace {

const std::string kAnswerPage =
    "<!DOCTYPE html><html><head><title>ZARN</title></head><body style=\"font-family:sans-serif;background:#0b1020;"
    "color:#e8ecf4;display:flex;align-items:center;justify-content:center;height:100vh;margin:0\"><div "
    "style=\"text-align:center\"><h2>Sign-in complete</h2><p>You can close this tab and return to ZARN "
    "Launcher.</p></div></body></html>";

constexpr const char* kMismatch = "The sign-in response did not match this launcher session.";
constexpr const char* kNoCode = "Google did not return a sign-in code.";
/// Far shorter than a frame, yet a sleep, which gives the core away.
constexpr auto kEagerPollInterval = std::chrono::microseconds(50);

/// A manager whose browser only records the address, so that the test plays the redirect itself.
class RedirectListenerTest : public SignInFixture {
protected:
  void SetUp() override {
    SignInFixture::SetUp();
    useRecordingBrowser();
    makeManager();
    begin();
  }

  void begin() {
    manager->beginSignIn();
    ASSERT_EQ(manager->state, SignInState::SigningIn);
    std::map<std::string, std::string> query = queryParameters(takeOpenedUrl());
    oauthState = query["state"];
    listenerPort = portOf(query["redirect_uri"]);
    ASSERT_GT(listenerPort, 0);
  }

  /// Requests `target` from the listener as the browser would.
  httplib::Result visit(const std::string& target, int port = 0, const char* method = "GET") {
    httplib::Client browser("127.0.0.1", port ? port : listenerPort);
    browser.set_url_encode(false);
    // Far beyond what the listener may need, so that only a listener that does not answer fails.
    browser.set_read_timeout(std::chrono::seconds(30));
    httplib::Request request;
    request.method = method;
    request.path = target;
    return browser.send(request);
  }

  std::string oauthState;
  int listenerPort = 0;
};

struct RedirectCase {
  const char* name;
  /// The query after "/?"; "{state}" stands for the attempt's own state text.
  std::string query;
  std::string expectedError;
};

class RedirectRuleTest : public RedirectListenerTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectRuleTest, StoresTheFailureForTheNextPoll) {
  std::string query = GetParam().query;
  const std::size_t placeholder = query.find("{state}");
  if (placeholder != std::string::npos) query.replace(placeholder, 7, oauthState);

  const httplib::Result answer = visit("/?" + query);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, kAnswerPage);

  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SignedOut);
  EXPECT_EQ(manager->errorMessage, GetParam().expectedError);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RedirectRuleTest,
    ::testing::Values(
        RedirectCase{"Declined", "error=access_denied&state={state}",
                     "Google sign-in was not completed (access_denied)."},
        RedirectCase{"ErrorBeatsAValidCode", "code=abc&state={state}&error=server_error",
                     "Google sign-in was not completed (server_error)."},
        RedirectCase{"ErrorIsDecoded", "error=bad%20thing", "Google sign-in was not completed (bad thing)."},
        RedirectCase{"WrongState", "code=abc&state=forged", kMismatch},
        RedirectCase{"EmptyState", "code=abc&state=", kMismatch},
        RedirectCase{"MissingState", "code=abc", kMismatch},
        RedirectCase{"StateWithExtraByte", "code=abc&state={state}x", kMismatch},
        RedirectCase{"EmptyCode", "code=&state={state}", kNoCode},
        RedirectCase{"NoCode", "state={state}", kNoCode}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RedirectListenerTest, AnswersEveryOutcomeWithTheSameFixedPage) {
  const httplib::Result answer = visit("/?code=abc&state=" + oauthState);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(answer->body.size(), 334u);
  EXPECT_EQ(answer->body, kAnswerPage);
}

TEST_F(RedirectListenerTest, OtherPathsAndMethodsGetNotFoundAndStoreNothing) {
  const std::string redirect = "/?code=abc&state=" + oauthState;
  const std::pair<const char*, std::string> requests[] = {
      {"GET", "/favicon.ico"}, {"GET", "/callback?code=abc&state=" + oauthState},
      {"GET", "/" + redirect}, {"HEAD", redirect}, {"POST", redirect}};
  for (const auto& [method, target] : requests) {
    const httplib::Result answer = visit(target, 0, method);
    ASSERT_TRUE(answer) << method << " " << target;
    EXPECT_EQ(answer->status, 404) << method << " " << target;
  }
  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SigningIn);
  EXPECT_EQ(manager->errorMessage, "");
  EXPECT_TRUE(visit("/favicon.ico")) << "a code was taken, which stopped the listener";
}

TEST_F(RedirectListenerTest, TheAnswerClosesItsConnection) {
  // A browser asks to keep the connection for further requests.
  httplib::Client browser("127.0.0.1", listenerPort);
  browser.set_keep_alive(true);
  const httplib::Result answer = browser.Get(("/?error=access_denied&state=" + oauthState).c_str());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->get_header_value("Connection"), "close");
}

TEST_F(RedirectListenerTest, AValidRedirectIsServedWhileIdleConnectionsAreOpen) {
  std::vector<IdleConnection> idle;
  // Far more than the listener has connection threads.
  for (int i = 0; i < 100; ++i) {
    idle.emplace_back(listenerPort);
    ASSERT_TRUE(idle.back().connected());
  }
  const httplib::Result answer = visit("/?code=abc&state=" + oauthState);
  ASSERT_TRUE(answer) << "no answer while idle connections are open";
  EXPECT_EQ(answer->status, 200);
  manager->poll();
  EXPECT_FALSE(visit("/favicon.ico")) << "the code was not taken";
}

TEST_F(RedirectListenerTest, ASlowClientIsCut) {
  TricklingClient slow(listenerPort);
  ASSERT_TRUE(slow.waitUntilSending());
  EXPECT_TRUE(slow.waitUntilCut());
  const httplib::Result answer = visit("/?code=abc&state=" + oauthState);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(RedirectListenerTest, StoppingDoesNotWaitForClients) {
  TricklingClient slow(listenerPort);
  IdleConnection idle(listenerPort);
  httplib::Client keptAlive("127.0.0.1", listenerPort);
  keptAlive.set_keep_alive(true);
  ASSERT_TRUE(keptAlive.Get("/favicon.ico"));
  ASSERT_TRUE(slow.waitUntilSending());

  manager->cancel();
  EXPECT_FALSE(slow.gaveUp()) << "cancel waited for the slow client";
  EXPECT_TRUE(slow.waitUntilCut());
  EXPECT_EQ(manager->state, SignInState::SignedOut);
}

TEST_F(RedirectListenerTest, TheCodeTakenWhileItsAnswerIsPendingStillGetsTheWholePage) {
  // The frame that takes the code stops the listener at once; the browser's answer may not have been written
  // yet. Many rounds, so that the stop falls between the handler and the writing of the page in some of them.
  for (int round = 0; round < 100; ++round) {
    if (round > 0) begin();
    std::atomic<bool> answered{false};
    std::optional<httplib::Result> answer;
    std::thread browser([&] {
      answer.emplace(visit("/?code=abc&state=" + oauthState));
      answered = true;
    });
    // Polls far more often than frames come, so that the stop falls right after the handler in some rounds; each
    // pause leaves the core to the listener and the browser, which polling without one would keep off it.
    const bool polled = pollUntil([&] { return answered.load(); }, kEagerPollInterval);
    browser.join();
    ASSERT_TRUE(polled) << "round " << round << ": the browser's request did not end";
    const httplib::Result& page = *answer;
    ASSERT_TRUE(page) << "round " << round << ": no answer (" << httplib::to_string(page.error()) << ")";
    EXPECT_EQ(page->status, 200) << "round " << round;
    ASSERT_EQ(page->body, kAnswerPage) << "round " << round;
  }
}

TEST_F(RedirectListenerTest, ThePortRefusesConnectionsOnceStoppingReturns) {
  // Every other round stops by cancelling, the others by taking a code.
  for (int round = 0; round < 20; ++round) {
    if (round > 0) begin();
    if (round % 2 == 0) {
      manager->cancel();
    } else {
      ASSERT_TRUE(visit("/?code=abc&state=" + oauthState));
      manager->poll();
    }
    ASSERT_TRUE(connectionRefused(listenerPort)) << "round " << round << ": the port still accepts";
  }
}

TEST_F(RedirectListenerTest, ACodeStopsTheListenerAndGoesToTheExchange) {
  ASSERT_TRUE(visit("/?code=not-issued&state=" + oauthState));
  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SigningIn);
  EXPECT_EQ(manager->errorMessage, "");
  EXPECT_FALSE(visit("/?code=again&state=" + oauthState)) << "the listener still answers";

  // The provider never issued this code, so the exchange is refused.
  ASSERT_TRUE(pollWhile(SignInState::SigningIn));
  EXPECT_EQ(manager->errorMessage, "Google rejected the sign-in (token endpoint returned HTTP 400).");
}

TEST_F(RedirectListenerTest, ALaterRedirectReplacesAnEarlierFailure) {
  ASSERT_TRUE(visit("/?error=access_denied&state=" + oauthState));
  ASSERT_TRUE(visit("/?code=abc&state=forged"));
  manager->poll();
  EXPECT_EQ(manager->errorMessage, kMismatch);
}

TEST_F(RedirectListenerTest, TheListenerStaysUpAfterAFailure) {
  ASSERT_TRUE(visit("/?error=access_denied&state=" + oauthState));
  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SignedOut);

  ASSERT_TRUE(visit("/?code=late&state=" + oauthState));
  manager->poll();
  ASSERT_TRUE(pollUntil([&] { return manager->errorMessage.find("HTTP 400") != std::string::npos; }));
}

TEST_F(RedirectListenerTest, ACodeAndAFailureTogetherStartTheExchangeThenShowTheFailure) {
  ASSERT_TRUE(visit("/?code=abc&state=" + oauthState));
  ASSERT_TRUE(visit("/?error=access_denied&state=" + oauthState));
  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SignedOut);
  EXPECT_EQ(manager->errorMessage, "Google sign-in was not completed (access_denied).");
  EXPECT_FALSE(visit("/")) << "taking the code stops the listener";

  // The exchange's own outcome arrives with a later poll.
  ASSERT_TRUE(pollUntil([&] { return manager->errorMessage.find("HTTP 400") != std::string::npos; }));
}

TEST_F(RedirectListenerTest, ASecondSignInReplacesListenerAndState) {
  const std::string firstState = oauthState;
  const int firstPort = listenerPort;
  begin();
  EXPECT_NE(oauthState, firstState);
  EXPECT_FALSE(visit("/?code=abc&state=" + firstState, firstPort)) << "the first listener still answers";

  ASSERT_TRUE(visit("/?code=abc&state=" + firstState));
  manager->poll();
  EXPECT_EQ(manager->errorMessage, kMismatch);
}

TEST_F(RedirectListenerTest, CancelClosesTheListener) {
  manager->cancel();
  EXPECT_EQ(manager->state, SignInState::SignedOut);
  EXPECT_FALSE(visit("/?code=abc&state=" + oauthState));
  manager->poll();
  EXPECT_EQ(manager->state, SignInState::SignedOut);
  EXPECT_EQ(manager->errorMessage, "");
}

class ListenerStopTest : public SignInFixture {
protected:
  /// A first attempt that works, so that a sanitizer's runtime has made its first checks of the listener's
  /// types before a shortage; its listener is gone with its manager.
  void warmUp() {
    makeManager().beginSignIn();
    manager.reset();
  }
};

TEST_F(ListenerStopTest, StoppingRightAfterOpeningReturns) {
  // With no browser to start, opening returns at once, so that most stops come before the accept loop has
  // started; none may hang.
  environment.set("PATH", (temp / "bin").string());
  for (int attempt = 0; attempt < 30; ++attempt) {
    makeManager();
    manager->beginSignIn();
    if (attempt % 3 == 0) {
      manager->cancel();
    } else if (attempt % 3 == 1) {
      manager->beginSignIn();
      manager->signOut();
    }
    manager.reset();
  }
}

std::size_t openDescriptorCount() {
  std::error_code ignored;
  std::size_t count = 0;
  for (auto entry = std::filesystem::directory_iterator("/proc/self/fd", ignored);
       entry != std::filesystem::directory_iterator(); entry.increment(ignored)) {
    ++count;
  }
  return count;
}

/// Lowers the limit of open descriptors to the lowest free one, so that the next socket cannot be made.
class DescriptorLimit {
public:
  DescriptorLimit() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowestFree = dup(STDIN_FILENO);
    close(lowestFree);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
  rlimit saved_{};
};

TEST_F(ListenerStopTest, AListenerThatCannotBindFailsTheAttempt) {
  useRecordingBrowser();
  warmUp();
  makeManager();
  {
    DescriptorLimit limit;
    manager->beginSignIn();
  }
  EXPECT_EQ(manager->state, SignInState::SignedOut);
  EXPECT_EQ(manager->errorMessage, "Could not open the local sign-in listener.");
}

TEST_F(ListenerStopTest, AListenerThreadThatCannotStartFailsTheAttempt) {
  useRecordingBrowser();
  warmUp();
  waitUntilProviderServes();
  makeManager();
  const std::size_t descriptorsBefore = openDescriptorCount();
  {
    ThreadStackShortage shortage;
    manager->beginSignIn();
  }
  EXPECT_EQ(manager->state, SignInState::SignedOut);
  EXPECT_EQ(manager->errorMessage, "Could not open the local sign-in listener.");
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore) << "the bound socket was left open";
}

} // namespace
} // namespace zarn::test
