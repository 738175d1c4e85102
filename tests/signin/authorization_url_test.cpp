/*
 * Checks the address that starts a sign-in. urlEncode is tested byte by byte against a table, and
 * authorizationUrl is tested for its fixed parameter order. The test also checks the default
 * endpoints, and that beginSignIn gives the recording browser a well-formed address whose loopback
 * listener answers.
 */
#include "SignInFixture.h"

#include "signin/OAuthRequests.h"

#include <gtest/gtest.h>

namespace zarn::test {
namespace {

struct EncodeCase {
  const char* name;
  std::string input;
  std::string expected;
};

class UrlEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// Hex digits come out upper-case; for "a+b/c", '+' is byte 0x2B and '/' is 0x2F, giving
// "a%2Bb%2Fc".
TEST_P(UrlEncodeTest, EncodesEveryByteButTheUnreservedOnes) {
  EXPECT_EQ(urlEncode(GetParam().input), GetParam().expected);
}

// LowBytes needs an explicit length of 2 because its first byte is NUL, which would otherwise end
// the literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncodeTest,
    ::testing::Values(EncodeCase{"Empty", "", ""},
                      EncodeCase{"Spaces", "openid email profile", "openid%20email%20profile"},
                      EncodeCase{"Unreserved", "AZaz09-._~", "AZaz09-._~"},
                      EncodeCase{"MultiByte", "caf\xC3\xA9", "caf%C3%A9"},
                      EncodeCase{"PlusAndSlash", "a+b/c", "a%2Bb%2Fc"},
                      EncodeCase{"RedirectUri", "http://127.0.0.1:8080", "http%3A%2F%2F127.0.0.1%3A8080"},
                      EncodeCase{"LowBytes", std::string("\x00\x0A", 2), "%00%0A"},
                      EncodeCase{"HighByte", "\xFF", "%FF"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(AuthorizationUrlTest, HasTheEightPartsInOrder) {
  OAuthEndpoints endpoints;
  // The default endpoints give the origin. Challenge and state pass with '-', '_' and '~'
  // unchanged, while the space in the client id becomes %20.
  EXPECT_EQ(authorizationUrl(endpoints, "id 1.apps", "http://127.0.0.1:4242", "chal-lenge_", "st~ate"),
            "https://accounts.google.com/o/oauth2/v2/auth?client_id=id%201.apps"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A4242&response_type=code&scope=openid%20email%20profile"
            "&code_challenge=chal-lenge_&code_challenge_method=S256&state=st~ate&access_type=offline");
}

TEST(OAuthEndpointsTest, DefaultsAreGooglesProductionEndpoints) {
  const OAuthEndpoints endpoints;
  EXPECT_EQ(endpoints.authorizationOrigin, "https://accounts.google.com");
  EXPECT_EQ(endpoints.tokenHost, "oauth2.googleapis.com");
  EXPECT_EQ(endpoints.tokenPort, 443);
  EXPECT_EQ(endpoints.userInfoHost, "openidconnect.googleapis.com");
  EXPECT_EQ(endpoints.userInfoPort, 443);
}

using BeginSignInTest = SignInFixture;

TEST_F(BeginSignInTest, OpensTheProvidersPageForALiveLoopbackListener) {
  useRecordingBrowser();
  SignInManager& signIn = makeManager();
  signIn.beginSignIn();
  EXPECT_EQ(signIn.state, SignInState::SigningIn);

  const std::string address = takeOpenedUrl();
  const std::string origin = providerEndpoints().authorizationOrigin;
  ASSERT_EQ(address.rfind(origin + "/o/oauth2/v2/auth?client_id=", 0), 0u) << address;
  std::map<std::string, std::string> query = queryParameters(address);
  // A map keeps one entry per key, so a size of eight means eight distinct names.
  EXPECT_EQ(query.size(), 8u);
  EXPECT_EQ(query["client_id"], provider->account().clientId);
  EXPECT_EQ(query["response_type"], "code");
  EXPECT_EQ(query["scope"], "openid email profile");
  EXPECT_EQ(query["code_challenge_method"], "S256");
  EXPECT_EQ(query["access_type"], "offline");
  // 43 is the length of an unpadded base64url SHA-256 digest, as the S256 method requires.
  EXPECT_EQ(query["code_challenge"].size(), 43u);
  EXPECT_EQ(query["state"].size(), 22u);
  // The client secret must never reach the browser.
  EXPECT_EQ(address.find("client_secret"), std::string::npos);

  const std::string redirectUri = query["redirect_uri"];
  ASSERT_EQ(redirectUri.rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(redirectUri.find('/', 7), std::string::npos);
  httplib::Client listener("127.0.0.1", portOf(redirectUri));
  // Any path shows whether the listener is up; a 404 rather than a failed request shows that it
  // answered.
  const httplib::Result answer = listener.Get("/favicon.ico");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
}

} // namespace
} // namespace zarn::test
