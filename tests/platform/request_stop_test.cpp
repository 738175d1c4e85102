#include "platform/request_stop.h"

#include "devtls/ServerThread.h"
#include "devtls/ThrowawayCa.h"
#include "platform/https_client.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

namespace zarn {
namespace {

using Clock = std::chrono::steady_clock;

/// Far beyond any bound below: a request that ends within the bound was ended by the stop, not by a time-out.
constexpr RequestTimeouts kPatientTimeouts{std::chrono::seconds(60), std::chrono::seconds(60)};
constexpr auto kPromptly = std::chrono::seconds(2);
constexpr auto kGenerousWait = std::chrono::seconds(20);

/// A TLS server whose "/stall" answers only when released, and whose "/hello" answers at once.
class StallingServer {
public:
  explicit StallingServer(const test::TempDir& dir) : files_(makeFiles(dir)), server_(files_.serverCertificate.c_str(),
                                                                                        files_.serverKey.c_str()) {
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      ++stalled_;
      const int releases = releases_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return releases_ != releases; });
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
    releaseStalls();
    running_.reset();
  }

  void releaseStalls() {
    {
      std::lock_guard lock(mutex_);
      ++releases_;
    }
    changed_.notify_all();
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
  int releases_ = 0;
  std::optional<devtls::ServerThread> running_;
};

/// A port on 127.0.0.1 that completes connections but never accepts them: the TLS handshake gets no answer.
class SilentListener {
public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }

  std::uint32_t port() const { return port_; }
  /// A connection is queued, so the client is in its handshake.
  bool waitForConnection() const {
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, static_cast<int>(std::chrono::milliseconds(kGenerousWait).count())) == 1;
  }

private:
  int fd_;
  std::uint32_t port_ = 0;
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

  test::TempDir dir_;
  StallingServer server_{dir_};
  test::ScopedEnvironment env_;
  RequestStop stop_;
};

TEST_F(RequestStopTest, EndsARequestWhoseAnswerNeverComes) {
  auto request = requestLater(server_.port(), "/stall");
  ASSERT_TRUE(server_.waitForStall());
  const auto stopped = Clock::now();
  stop_.stop();
  ASSERT_EQ(request.wait_for(kGenerousWait), std::future_status::ready);
  const auto delay = Clock::now() - stopped;
  EXPECT_FALSE(request.get());
  EXPECT_LT(delay, kPromptly);
}

TEST_F(RequestStopTest, EndsAHandshakeThatGetsNoAnswer) {
  const SilentListener silent;
  auto request = requestLater(silent.port(), "/hello");
  ASSERT_TRUE(silent.waitForConnection());
  const auto stopped = Clock::now();
  stop_.stop();
  ASSERT_EQ(request.wait_for(kGenerousWait), std::future_status::ready);
  const auto delay = Clock::now() - stopped;
  EXPECT_FALSE(request.get());
  EXPECT_LT(delay, kPromptly);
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
  for (int round = 0; round < 40; ++round) {
    stop_.rearm();
    auto request = requestLater(server_.port(), "/stall");
    // The stop lands anywhere from before the client exists to the stalled answer.
    std::this_thread::sleep_for(std::chrono::microseconds(round * 250));
    stop_.stop();
    ASSERT_EQ(request.wait_for(kGenerousWait), std::future_status::ready) << "round " << round;
    EXPECT_FALSE(request.get()) << "round " << round;
    // Frees the server's thread if the request got that far.
    server_.releaseStalls();
  }
}

} // namespace
} // namespace zarn
