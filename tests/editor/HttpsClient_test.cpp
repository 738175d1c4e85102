/*
 * Tests the HTTPS client factory against the fixture's TLS update server, which publishes a
 * package so /manifest answers 200. A second server with an untrusted certificate stands in as an
 * impostor.
 */
#include "editor/HttpsClient.h"

#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

namespace zarn::test {
namespace {

// Both timeouts are 5 seconds, so a failing handshake cannot hang the test for long.
constexpr RequestTimeouts kTimeouts{std::chrono::seconds(5), std::chrono::seconds(5)};

class HttpsClientTest : public ::testing::Test, public UpdateFixture {
protected:
  HttpsClientTest() { publish(makeEditorZip(), "1.0"); }
  httplib::Result getManifest() {
    return makeHttpsClient("127.0.0.1", static_cast<std::uint32_t>(server.port()), kTimeouts)->Get("/manifest");
  }
};

TEST_F(HttpsClientTest, TalksToATrustedServer) {
  const auto result = getManifest();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
}

TEST_F(HttpsClientTest, RefusesAnUntrustedCertificateAndAForeignName) {
  updateserver::RunningUpdateServer impostor(untrustedTls().serverCertificate, untrustedTls().serverKey);
  const auto untrusted =
      makeHttpsClient("127.0.0.1", static_cast<std::uint32_t>(impostor.port()), kTimeouts)->Get("/manifest");
  EXPECT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error(), httplib::Error::SSLServerVerification);

  // 127.1 reaches the same loopback server under another host name, so only the name check can
  // refuse it.
  const auto foreignName =
      makeHttpsClient("127.1", static_cast<std::uint32_t>(server.port()), kTimeouts)->Get("/manifest");
  EXPECT_FALSE(foreignName);
  EXPECT_EQ(foreignName.error(), httplib::Error::SSLServerVerification);
}

TEST_F(HttpsClientTest, LeavesRedirectsToTheCaller) {
  // With a Redirect fault the client returns the 302 itself instead of following it.
  server.server().setFault(updateserver::Endpoint::Manifest, {updateserver::FaultKind::Redirect, 0, {}});
  const auto result = getManifest();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 302);
}

} // namespace
} // namespace zarn::test
