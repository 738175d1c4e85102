#include "platform/request_stop.h"

#include "devtls/ServerThread.h"
#include "devtls/ThrowawayCa.h"
#include "platform/https_client.h"
#include "support/ConnectDelay.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace zarn {
namespace {

using Clock = std::chrono::steady_clock;

/// Far beyond any bound below: a request that ends within the bound was ended by the stop, not by a time-out.
constexpr RequestTimeouts kPatientTimeouts{std::chrono::seconds(60), std::chrono::seconds(60)};
constexpr auto kPromptly = std::chrono::seconds(2);
constexpr auto kGenerousWait = std::chrono::seconds(20);
/// How long a connect waits before it starts, in the tests that stop a request during that wait.
constexpr auto kConnectDelay = std::chrono::milliseconds(300);

/// A TLS server whose "/stall" answers only when the server is torn down, and whose "/hello" answers at once.
class StallingServer {
public:
  explicit StallingServer(const test::TempDir& dir) : files_(makeFiles(dir)), server_(files_.serverCertificate.c_str(),
                                                                                        files_.serverKey.c_str()) {
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      ++stalled_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      response.set_content("late", "text/plain");
    });
    server_.Get("/hello", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      ++answered_;
      response.set_content("hello", "text/plain");
    });
    running_.emplace(server_);
  }
  ~StallingServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    running_.reset();
  }

  const devtls::TlsFiles& files() const { return files_; }
  std::uint32_t port() const { return static_cast<std::uint32_t>(running_->port()); }
  int answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
  }
  bool waitForStall() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGenerousWait, [this] { return stalled_ > 0; });
  }

private:
  static devtls::TlsFiles makeFiles(const test::TempDir& dir) {
    devtls::TlsFiles files;
    std::string error;
    if (!devtls::createThrowawayCa(dir / "tls", files, error)) ADD_FAILURE() << error;
    return files;
  }

  devtls::TlsFiles files_;
  httplib::SSLServer server_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int stalled_ = 0;
  int answered_ = 0;
  bool released_ = false;
  std::optional<devtls::ServerThread> running_;
};

class RequestStopTest : public testing::Test {
protected:
  RequestStopTest() { env_.set("SSL_CERT_FILE", server_.files().caCertificate.string()); }

  /// Sends GET `path` to `port` through a client watched by `stop_`, on its own thread.
  std::future<httplib::Result> requestLater(std::uint32_t port, const std::string& path) {
    return std::async(std::launch::async, [this, port, path] {
      const auto client = makeHttpsClient("127.0.0.1", port, kPatientTimeouts);
      const RequestStop::Watch watch(stop_, *client);
      return client->Get(path);
    });
  }

  /// Stops `request` and expects it to end, failed, well before any of its time-outs.
  void expectStoppedPromptly(std::future<httplib::Result>& request) {
    const auto stopped = Clock::now();
    stop_.stop();
    ASSERT_EQ(request.wait_for(kGenerousWait), std::future_status::ready);
    const auto delay = Clock::now() - stopped;
    EXPECT_FALSE(request.get());
    EXPECT_LT(delay, kPromptly);
  }

  test::TempDir dir_;
  StallingServer server_{dir_};
  test::ScopedEnvironment env_;
  RequestStop stop_;
};

TEST_F(RequestStopTest, EndsARequestWhoseAnswerNeverComes) {
  auto request = requestLater(server_.port(), "/stall");
  ASSERT_TRUE(server_.waitForStall());
  expectStoppedPromptly(request);
}

TEST_F(RequestStopTest, EndsAHandshakeThatGetsNoAnswer) {
  const test::SilentListener silent;
  auto request = requestLater(silent.port(), "/hello");
  ASSERT_TRUE(silent.waitForConnection(kGenerousWait));
  expectStoppedPromptly(request);
}

TEST_F(RequestStopTest, RefusesRequestsAfterAStopUntilRearmed) {
  stop_.stop();
  EXPECT_FALSE(requestLater(server_.port(), "/hello").get());
  EXPECT_EQ(server_.answered(), 0);

  stop_.rearm();
  const httplib::Result result = requestLater(server_.port(), "/hello").get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, "hello");
}

TEST_F(RequestStopTest, StopRacingTheStartOfARequestStillEndsIt) {
  // Nothing ever answers there, not even a connect, so only the stop can end a request.
  const test::SilentListener silent(test::SilentListener::Queue::Full);
  for (int round = 0; round < 40; ++round) {
    stop_.rearm();
    auto request = requestLater(silent.port(), "/hello");
    // The stop lands anywhere from before the client exists to the connect that gets no answer.
    std::this_thread::sleep_for(std::chrono::microseconds(round * 250));
    stop_.stop();
    ASSERT_EQ(request.wait_for(kGenerousWait), std::future_status::ready) << "round " << round;
    EXPECT_FALSE(request.get()) << "round " << round;
  }
}

struct DelayedConnectCase {
  const char* name;
  /// Whether the connect reaches a server that answers, or a port whose full queue never answers it.
  bool answering;
};

class DelayedConnectTest : public RequestStopTest, public testing::WithParamInterface<DelayedConnectCase> {
protected:
  ~DelayedConnectTest() override { test::delayConnects(std::chrono::milliseconds(0)); }
};

TEST_P(DelayedConnectTest, StopBeforeTheConnectStartsEndsTheRequest) {
  const test::SilentListener full(test::SilentListener::Queue::Full);
  const std::uint32_t port = GetParam().answering ? server_.port() : full.port();
  // The stop lands after the client noted its socket and before its connect starts.
  test::delayConnects(kConnectDelay);
  const int before = test::delayedConnects();
  auto request = requestLater(port, "/hello");
  const auto deadline = Clock::now() + kGenerousWait;
  while (test::delayedConnects() == before && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GT(test::delayedConnects(), before);
  std::this_thread::sleep_for(kConnectDelay / 3);
  // Twice, as a cancel pressed again: the second must not undo the first.
  stop_.stop();
  expectStoppedPromptly(request);
  EXPECT_EQ(server_.answered(), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, DelayedConnectTest,
                         testing::Values(DelayedConnectCase{"AnsweringServer", true},
                                         DelayedConnectCase{"FullQueue", false}),
                         [](const testing::TestParamInfo<DelayedConnectCase>& row) { return row.param.name; });

} // namespace
} // namespace zarn
