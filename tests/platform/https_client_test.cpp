/*
 * Runs two throwaway TLS servers, each with its own CA. It points SSL_CERT_FILE at only one of
 * them, so the client built by makeHttpsClient trusts only that server. The tests check three
 * things: a trusted request succeeds, an unknown CA or a non-matching host name fails certificate
 * verification, and a redirect response reaches the caller instead of being followed.
 */
#include "platform/https_client.h"

#include "devtls/ServerThread.h"
#include "devtls/ThrowawayCa.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace zarn {
namespace {

// Used by every request except the redirect case, which passes its own pair.
constexpr RequestTimeouts kTimeouts{std::chrono::seconds(5), std::chrono::seconds(5)};

/// A server whose certificate `trusted` decides whether the client's trust store (SSL_CERT_FILE) knows its CA.
class TlsServer {
public:
  // Routes are registered on server_ before running_ is emplaced, so the server starts with both
  // handlers in place.
  TlsServer(const test::TempDir& dir, const std::string& name)
      : files_(makeFiles(dir, name)), server_(files_.serverCertificate.c_str(), files_.serverKey.c_str()) {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello", "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/hello");
    });
    // Members are destroyed in reverse order, so running_ ends before server_ and files_.
    running_.emplace(server_);
  }

  const devtls::TlsFiles& files() const { return files_; }
  // The port is only read once running_ has been emplaced by the constructor.
  std::uint32_t port() const { return static_cast<std::uint32_t>(running_->port()); }

private:
  // A CA that cannot be created is logged as a test failure. Construction still goes on with empty
  // file paths.
  static devtls::TlsFiles makeFiles(const test::TempDir& dir, const std::string& name) {
    devtls::TlsFiles files;
    std::string error;
    if (!devtls::createThrowawayCa(dir / name, files, error)) ADD_FAILURE() << error;
    return files;
  }

  devtls::TlsFiles files_;
  httplib::SSLServer server_;
  std::optional<devtls::ServerThread> running_;
};

class HttpsClientTest : public testing::Test {
protected:
  // Runs after every member is built, so only the trusted server's CA is in the trust store the
  // clients read.
  HttpsClientTest() { env_.set("SSL_CERT_FILE", trusted_.files().caCertificate.string()); }

  // Declared first, because both servers write their files into it during their own construction.
  test::TempDir dir_;
  TlsServer trusted_{dir_, "trusted"};
  // Its CA is never placed in SSL_CERT_FILE, so it serves as the untrusted peer.
  TlsServer impostor_{dir_, "impostor"};
  test::ScopedEnvironment env_;
};

TEST_F(HttpsClientTest, TalksToATrustedServer) {
  const auto result = makeHttpsClient("127.0.0.1", trusted_.port(), kTimeouts)->Get("/hello");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "hello");
}

TEST_F(HttpsClientTest, RefusesAnUntrustedCertificateAndAForeignName) {
  const auto untrusted = makeHttpsClient("127.0.0.1", impostor_.port(), kTimeouts)->Get("/hello");
  EXPECT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error(), httplib::Error::SSLServerVerification);

  // 127.1 is a short form that reaches the same loopback address under a different name.
  // Verification must therefore fail on the name even though the CA is trusted.
  const auto foreignName = makeHttpsClient("127.1", trusted_.port(), kTimeouts)->Get("/hello");
  EXPECT_FALSE(foreignName);
  EXPECT_EQ(foreignName.error(), httplib::Error::SSLServerVerification);
}

TEST_F(HttpsClientTest, LeavesRedirectsToTheCaller) {
  // std::nullopt for the second timeout shows that the pair's second value may be left unset.
  const auto result = makeHttpsClient("127.0.0.1", trusted_.port(), {std::chrono::seconds(5), std::nullopt})
                          ->Get("/moved");
  ASSERT_TRUE(result);
  // The 302 itself comes back, so the client did not follow the redirect to /hello.
  EXPECT_EQ(result->status, 302);
}

} // namespace
} // namespace zarn
