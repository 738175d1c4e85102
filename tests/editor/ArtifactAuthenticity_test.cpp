/*
 * Tests verifyPackageAuthenticity against a local update server whose verification endpoint can be
 * given faults. A parameterised suite feeds one server answer per row (a body, a status, a
 * redirect or a cut connection) and checks the returned flag and the error text. Fixture tests
 * then check the request's method, path and body, that a rejected manifest URL sends nothing, that
 * a hostile digest stays one JSON string, and that three kinds of unreachable server all give the
 * same text.
 */
#include "editor/ArtifactAuthenticity.h"

#include "CaseName.h"
#include "UpdateTestSupport.h"
#include "support/DeepJson.h"

#include <gtest/gtest.h>

namespace zarn::test {
namespace {

using updateserver::Endpoint;
using updateserver::Fault;
using updateserver::FaultKind;

// Sent as the digest in every test; its length also feeds the body-size check below.
constexpr const char* kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// One row: the fault set on the verification endpoint, the flag expected back and the error text
// expected afterwards.
struct AnswerCase {
  const char* name;
  Fault fault;
  bool genuine;
  const char* error;
};

class VerificationAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(VerificationAnswerTest, TurnsTheAnswerIntoAFlagAndText) {
  UpdateFixture fixture;
  fixture.server.server().setFault(Endpoint::Verification, GetParam().fault);
  const auto manager = fixture.makeManager();
  // Preset text: rows that expect it unchanged show that a genuine answer leaves error as it was.
  std::string error = "earlier text";
  EXPECT_EQ(verifyPackageAuthenticity(*manager, kDigest, error), GetParam().genuine);
  EXPECT_EQ(error, GetParam().error);
}

// The rows set the parsing rules: a byte-order mark before the object is accepted, with a repeated
// key the first value wins, genuine must be a JSON boolean, a non-object or too-deep document is
// invalid JSON, a 302 is reported as a status and not followed, and a cut connection counts as
// unreachable.
INSTANTIATE_TEST_SUITE_P(
    Answers, VerificationAnswerTest,
    ::testing::Values(
        AnswerCase{"Genuine", {FaultKind::Body, 0, R"({"other":1,"genuine":true})"}, true, "earlier text"},
        AnswerCase{"BomBeforeObject", {FaultKind::Body, 0, "\xEF\xBB\xBF{\"genuine\":true}"}, true, "earlier text"},
        AnswerCase{"FirstOfTwoCounts", {FaultKind::Body, 0, R"({"genuine":false,"genuine":true})"}, false,
                   "Artifact SHA-256 verification failed: binary is not genuine."},
        AnswerCase{"NotGenuine", {FaultKind::Body, 0, R"({"genuine":false})"}, false,
                   "Artifact SHA-256 verification failed: binary is not genuine."},
        AnswerCase{"GenuineAsText", {FaultKind::Body, 0, R"({"genuine":"true"})"}, false,
                   "Verification response missing genuine field."},
        AnswerCase{"GenuineAsNumber", {FaultKind::Body, 0, R"({"genuine":1})"}, false,
                   "Verification response missing genuine field."},
        AnswerCase{"EmptyObject", {FaultKind::Body, 0, "{}"}, false, "Verification response missing genuine field."},
        AnswerCase{"EmptyBody", {FaultKind::Body, 0, ""}, false, "Invalid JSON returned by verification endpoint."},
        AnswerCase{"Array", {FaultKind::Body, 0, "[true]"}, false, "Invalid JSON returned by verification endpoint."},
        AnswerCase{"Broken", {FaultKind::Body, 0, R"({"genuine":)"}, false,
                   "Invalid JSON returned by verification endpoint."},
        AnswerCase{"DeeplyNested", {FaultKind::Body, 0, deeplyNestedJson()}, false,
                   "Invalid JSON returned by verification endpoint."},
        AnswerCase{"Status503", {FaultKind::Status, 503, ""}, false, "Auth server returned HTTP 503 on verification."},
        AnswerCase{"RedirectNotFollowed", {FaultKind::Redirect, 0, ""}, false,
                   "Auth server returned HTTP 302 on verification."},
        AnswerCase{"CutShort", {FaultKind::CutShort, 0, ""}, false,
                   "Could not reach auth server for SHA-256 verification."}),
    CaseName());

// Inheriting UpdateFixture makes server, options and makeManager members of each test.
class ArtifactAuthenticityTest : public ::testing::Test, public UpdateFixture {};

TEST_F(ArtifactAuthenticityTest, PostsTheDigestToTheVerificationPathOfTheManifestServer) {
  // The manifest URL's path and query are dropped; only the scheme, host and port carry over, and
  // the request goes to a fixed path.
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/some/long/path/manifest.json?x=1";
  std::string error;
  verifyPackageAuthenticity(*makeManager(url), kDigest, error);
  const auto requests = server.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/artifacts/verify");
  EXPECT_EQ(requests[0].contentType, "application/json");
  EXPECT_EQ(requests[0].body, std::string(R"({"sha256":")") + kDigest + R"("})");
  // The wrapper {"sha256":" and "} adds 11 + 2 = 13 characters, so the body holds nothing but the
  // digest.
  EXPECT_EQ(requests[0].body.size(), std::string(kDigest).size() + 13);
}

TEST_F(ArtifactAuthenticityTest, InvalidManifestUrlMakesNoRequest) {
  std::string error;
  // A plain http URL is refused before any connection: the error is set and the server records no
  // request.
  EXPECT_FALSE(verifyPackageAuthenticity(
      *makeManager("http://127.0.0.1:" + std::to_string(server.port()) + "/manifest"), kDigest, error));
  EXPECT_EQ(error, "Invalid manifest URL.");
  EXPECT_TRUE(server.server().requests().empty());
}

TEST_F(ArtifactAuthenticityTest, ADigestThatIsNotHexCannotReshapeTheRequest) {
  std::string error;
  // A digest built to close the string and add its own genuine key; the expected body shows its
  // quotes escaped, so it stays one string value.
  verifyPackageAuthenticity(*makeManager(), R"(x","genuine":true,"y":")", error);
  const auto requests = server.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"sha256":"x\",\"genuine\":true,\"y\":\""})");
}

TEST_F(ArtifactAuthenticityTest, UnreachableServersGiveOneText) {
  updateserver::RunningUpdateServer impostor(untrustedTls().serverCertificate, untrustedTls().serverKey);
  // A stall with a 300 ms read timeout makes the fixture's own server fail quickly.
  server.server().setFault(Endpoint::Verification, Fault{FaultKind::Stall, 0, {}});
  options.verification.read = std::chrono::milliseconds(300);
  // Nothing listening, a TLS certificate that is not trusted, and a read timeout must each give
  // the same text.
  for (const std::string& url : {"https://127.0.0.1:" + std::to_string(closedPort()) + "/m",
                                 impostor.manifestUrl(), server.manifestUrl()}) {
    std::string error;
    EXPECT_FALSE(verifyPackageAuthenticity(*makeManager(url), kDigest, error)) << url;
    EXPECT_EQ(error, "Could not reach auth server for SHA-256 verification.") << url;
  }
}

} // namespace
} // namespace zarn::test
