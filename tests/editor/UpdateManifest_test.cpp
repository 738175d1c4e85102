/*
 * Table-driven checks of parseUpdateManifest. Each row gives a response body, the result expected
 * from the parse, and the fields expected to be filled. The rows cover a full manifest with a
 * nested encryption key and an ignored unknown member, and a leading byte order mark with
 * surrounding white space. Others cover a repeated name where the first counts, and optional
 * members of the wrong type that stay empty. The rest have a missing or empty version or url, or
 * bodies that are not one JSON object, including deeply nested input.
 */
#include "editor/UpdateManifest.h"

#include "CaseName.h"
#include "support/DeepJson.h"

#include <gtest/gtest.h>

namespace zarn::test {
namespace {

struct ManifestCase {
  const char* name;
  const char* body;
  // The value parseUpdateManifest must return for the body.
  ManifestParse result;
  // Braced rows list version, url, sha256, plaintext_sha256 and key in that order, matching the
  // comparisons in the test.
  UpdateManifest manifest;
};

class UpdateManifestTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(UpdateManifestTest, ReadsTheMembers) {
  UpdateManifest manifest;
  ASSERT_EQ(parseUpdateManifest(GetParam().body, manifest), GetParam().result);
  // The fields are compared for every result except NotJson. MissingVersionOrUrl rows must still
  // show the fields that were read, such as the url when the version is a number.
  if (GetParam().result == ManifestParse::NotJson) return;
  const UpdateManifest& expected = GetParam().manifest;
  EXPECT_EQ(manifest.version, expected.version);
  EXPECT_EQ(manifest.url, expected.url);
  EXPECT_EQ(manifest.sha256, expected.sha256);
  EXPECT_EQ(manifest.plaintextSha256, expected.plaintextSha256);
  EXPECT_EQ(manifest.key, expected.key);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, UpdateManifestTest,
    ::testing::Values(
        ManifestCase{"Complete",
                     R"({"version":"2.0","url":"https://h/p.zip","sha256":"ab","plaintext_sha256":"cd",)"
                     R"("encryption":{"key":"k=="},"other":1})",
                     ManifestParse::Valid, {"2.0", "https://h/p.zip", "ab", "cd", "k=="}},
        ManifestCase{"ByteOrderMarkAndWhiteSpace", "\xEF\xBB\xBF \n{\"version\":\"1\",\"url\":\"u\"} \n",
                     ManifestParse::Valid, {"1", "u", "", "", ""}},
        ManifestCase{"FirstOfTwoNamesCounts", R"({"version":"1","version":"2","url":"u"})", ManifestParse::Valid,
                     {"1", "u", "", "", ""}},
        ManifestCase{"EncryptionNotAnObject", R"({"version":"1","url":"u","encryption":"k"})",
                     ManifestParse::Valid, {"1", "u", "", "", ""}},
        ManifestCase{"KeyNotAText", R"({"version":"1","url":"u","encryption":{"key":5}})", ManifestParse::Valid,
                     {"1", "u", "", "", ""}},
        ManifestCase{"VersionIsANumber", R"({"version":1,"url":"u"})", ManifestParse::MissingVersionOrUrl,
                     {"", "u", "", "", ""}},
        ManifestCase{"NoUrl", R"({"version":"1"})", ManifestParse::MissingVersionOrUrl, {"1", "", "", "", ""}},
        ManifestCase{"EmptyVersion", R"({"version":"","url":"u"})", ManifestParse::MissingVersionOrUrl,
                     {"", "u", "", "", ""}},
        ManifestCase{"EmptyBody", "", ManifestParse::NotJson, {}},
        ManifestCase{"Array", "[1]", ManifestParse::NotJson, {}},
        ManifestCase{"ObjectFollowedByText", R"({"version":"1","url":"u"} x)", ManifestParse::NotJson, {}},
        ManifestCase{"Broken", R"({"version":)", ManifestParse::NotJson, {}},
        ManifestCase{"DeeplyNested", deeplyNestedJson().c_str(), ManifestParse::NotJson, {}}),
    CaseName());

} // namespace
} // namespace zarn::test
