/*
 * Tests LauncherConfig::loadFrom, which reads launcher_config.json from a launcher folder and
 * falls back to launcher_config.example.json only when nothing of the first name exists. Problems
 * are reported through message, and configured stays false. Each test writes files into a
 * temporary "bin" folder through loadWith, then checks the fields, the message and two derived
 * values: the manifest URL gains a platform query, and the downloads folder is resolved against
 * the launcher folder. Standalone tests cover isPlaceholderCredential and withPlatformQuery
 * directly.
 */
#include "state/LauncherConfig.h"

#include "support/DeepJson.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace zarn {
namespace {

using test::deeplyNestedJson;
using test::TempDir;
using test::writeFile;

// Expected both when neither file exists and when the config file is empty or is a folder, so
// missing and empty content share one message.
const std::string kNoContent =
    "launcher_config.json was not found next to the launcher executable. Copy it from "
    "launcher_config.example.json, fill in the Google OAuth credentials, and restart.";
// Shared by every input that is not one whole JSON object: arrays, scalars, trailing text,
// truncated text and overly deep nesting.
const std::string kNotJson = "launcher_config.json is not valid JSON.";
// Used when the values came from the example file and its credentials are placeholders;
// kConfigPlaceholders covers the same case for the real config file.
const std::string kExamplePlaceholders =
    "Running from launcher_config.example.json. Create launcher_config.json with real Google OAuth credentials "
    "to enable sign-in.";
const std::string kConfigPlaceholders =
    "The Google OAuth credentials in launcher_config.json are still placeholders. Replace the YOUR_ values with "
    "real credentials and restart.";

// Neither credential has the YOUR_ prefix, so both count as real; the relative "../packages"
// resolves from dir_/bin to dir_/packages.
const std::string kRealConfig = R"({
  "google_client_id": "1234.apps.example",
  "google_client_secret": "s3cret",
  "editor_update_manifest_url": "https://updates.example/manifest.json",
  "downloads_directory": "../packages"
})";
// Every credential here starts with YOUR_, which isPlaceholderCredential treats as a placeholder.
const std::string kPlaceholderConfig = R"({
  "google_client_id": "YOUR_CLIENT_ID",
  "google_client_secret": "YOUR_CLIENT_SECRET",
  "editor_update_manifest_url": "https://YOUR_SERVER/manifest.json"
})";

class LauncherConfigTest : public testing::Test {
protected:
  // A null pointer leaves that file unwritten, which lets a test tell a missing file apart from an
  // empty one; loadFrom gets the bin folder, not the temp root.
  LauncherConfig loadWith(const std::string* config, const std::string* example) {
    if (config) writeFile(launcher() / "launcher_config.json", *config);
    if (example) writeFile(launcher() / "launcher_config.example.json", *example);
    return LauncherConfig::loadFrom(launcher().string());
  }
  fs::path launcher() const { return dir_ / "bin"; }

  TempDir dir_;
};

void expectNoValues(const LauncherConfig& config) {
  EXPECT_FALSE(config.configured);
  EXPECT_TRUE(config.googleClientId.empty());
  EXPECT_TRUE(config.googleClientSecret.empty());
  EXPECT_TRUE(config.editorUpdateManifestUrl.empty());
  EXPECT_TRUE(config.downloadsDirectory.empty());
}

// An empty launcher path gives its own message and no values.
TEST_F(LauncherConfigTest, NoLauncherFolder) {
  const LauncherConfig config = LauncherConfig::loadFrom("");
  expectNoValues(config);
  EXPECT_EQ(config.message, "Unable to resolve the launcher directory.");
}

// Nothing is written in this test, so the bin folder is created by hand.
TEST_F(LauncherConfigTest, NeitherFileGivesNoContent) {
  fs::create_directories(launcher());
  const LauncherConfig config = loadWith(nullptr, nullptr);
  expectNoValues(config);
  EXPECT_EQ(config.message, kNoContent);
}

// An existing but empty config file blocks the fallback, and the valid example beside it is not
// used.
TEST_F(LauncherConfigTest, EmptyConfigIsNotReplacedByAValidExample) {
  const std::string empty;
  const LauncherConfig config = loadWith(&empty, &kRealConfig);
  expectNoValues(config);
  EXPECT_EQ(config.message, kNoContent);
}

// A folder named like the config also blocks the example fallback and is reported as no content
// rather than as invalid JSON.
TEST_F(LauncherConfigTest, ConfigThatIsAFolderGivesNoContent) {
  fs::create_directories(launcher() / "launcher_config.json");
  const LauncherConfig config = loadWith(nullptr, &kRealConfig);
  EXPECT_EQ(config.message, kNoContent);
}

// Shows both derived fields: ?platform=linux is appended to the manifest URL, and "../packages" is
// resolved against bin and normalised to dir_/packages.
TEST_F(LauncherConfigTest, UsableConfigSetsEveryField) {
  const LauncherConfig config = loadWith(&kRealConfig, nullptr);
  EXPECT_TRUE(config.configured);
  EXPECT_EQ(config.message, "");
  EXPECT_EQ(config.googleClientId, "1234.apps.example");
  EXPECT_EQ(config.googleClientSecret, "s3cret");
  EXPECT_EQ(config.editorUpdateManifestUrl, "https://updates.example/manifest.json?platform=linux");
  EXPECT_EQ(config.downloadsDirectory, (dir_.path() / "packages").string());
}

// With no config file, a usable example alone sets configured and leaves the message empty.
TEST_F(LauncherConfigTest, UsableExampleRunsTheLauncher) {
  const LauncherConfig config = loadWith(nullptr, &kRealConfig);
  EXPECT_TRUE(config.configured);
  EXPECT_EQ(config.message, "");
}

// Placeholder values are still copied out, the URL still gets its query, and a missing
// downloads_directory defaults to bin/downloads.
TEST_F(LauncherConfigTest, PlaceholderExampleKeepsItsValues) {
  const LauncherConfig config = loadWith(nullptr, &kPlaceholderConfig);
  EXPECT_FALSE(config.configured);
  EXPECT_EQ(config.message, kExamplePlaceholders);
  EXPECT_EQ(config.googleClientId, "YOUR_CLIENT_ID");
  EXPECT_EQ(config.editorUpdateManifestUrl, "https://YOUR_SERVER/manifest.json?platform=linux");
  EXPECT_EQ(config.downloadsDirectory, (launcher() / "downloads").string());
}

// When a config file exists, its placeholders are reported even though the example beside it holds
// real credentials.
TEST_F(LauncherConfigTest, PlaceholderConfig) {
  const LauncherConfig config = loadWith(&kPlaceholderConfig, &kRealConfig);
  EXPECT_FALSE(config.configured);
  EXPECT_EQ(config.message, kConfigPlaceholders);
}

// A numeric client id reads as an empty string, and an empty credential counts as a placeholder.
TEST_F(LauncherConfigTest, NonStringOrMissingCredentialIsAPlaceholder) {
  const std::string numericId = R"({"google_client_id": 5, "google_client_secret": "s"})";
  EXPECT_EQ(loadWith(&numericId, nullptr).message, kConfigPlaceholders);
}

// The byte order mark is skipped before parsing, so the file still loads as configured.
TEST_F(LauncherConfigTest, ByteOrderMarkIsSkipped) {
  const std::string withBom = "\xEF\xBB\xBF" + kRealConfig;
  EXPECT_TRUE(loadWith(&withBom, nullptr).configured);
}

// When a member name appears twice, the first occurrence is the one read.
TEST_F(LauncherConfigTest, FirstOfTwoSameNamedMembersCounts) {
  const std::string twice =
      R"({"google_client_id": "first", "google_client_id": "second", "google_client_secret": "s"})";
  EXPECT_EQ(loadWith(&twice, nullptr).googleClientId, "first");
}

// A non-string manifest URL reads as empty, and no platform query is added to it, unlike
// withPlatformQuery("") below; the credentials alone make the config usable.
TEST_F(LauncherConfigTest, MissingManifestUrlLeavesItEmptyButUsable) {
  const std::string noUrl = R"({"google_client_id": "id", "google_client_secret": "s",
                                "editor_update_manifest_url": 7})";
  const LauncherConfig config = loadWith(&noUrl, nullptr);
  EXPECT_TRUE(config.configured);
  EXPECT_EQ(config.editorUpdateManifestUrl, "");
}

// Each parameter becomes the config file with a real example beside it, which shows that invalid
// JSON is not replaced by the example.
class NotJsonTest : public LauncherConfigTest, public testing::WithParamInterface<std::string> {};

TEST_P(NotJsonTest, GivesTheSameMessageAndNoValues) {
  const LauncherConfig config = loadWith(&GetParam(), &kRealConfig);
  expectNoValues(config);
  EXPECT_EQ(config.message, kNotJson);
}

// The last value is nested deeply enough that parsing refuses it, and it must still produce the
// same not-JSON message.
INSTANTIATE_TEST_SUITE_P(Contents, NotJsonTest,
                         testing::Values("[1, 2]", "42", R"({"google_client_id": "a"} trailing)", "{", "\"just a string\"",
                                         deeplyNestedJson()));

// expectedUnderRoot is taken relative to the temp root unless it starts with "/", in which case it
// is the absolute expected path.
struct DownloadsCase {
  std::string value;
  std::string expectedUnderRoot;
};

class DownloadsFolderTest : public LauncherConfigTest, public testing::WithParamInterface<DownloadsCase> {};

// The value is spliced raw into the JSON text, so no case may contain a quote or a backslash.
TEST_P(DownloadsFolderTest, IsResolvedAgainstTheLauncherFolderAndNormalised) {
  const std::string content = R"({"google_client_id": "id", "google_client_secret": "s",
                                   "downloads_directory": ")" + GetParam().value + R"("})";
  const LauncherConfig config = loadWith(&content, nullptr);
  std::string expected = GetParam().expectedUnderRoot;
  // Relative expectations are anchored at dir_: for the input "../x", resolved from dir_/bin, "x"
  // becomes dir_/x.
  if (!expected.starts_with("/")) expected = (dir_.path() / expected).string();
  EXPECT_EQ(config.downloadsDirectory, expected);
}

// An empty value gives the default bin/downloads, "." segments are dropped, ".." climbs out of
// bin, and an absolute path is only normalised, not anchored at the launcher folder.
INSTANTIATE_TEST_SUITE_P(Values, DownloadsFolderTest,
                         testing::Values(DownloadsCase{"", "bin/downloads"}, DownloadsCase{"cache/./pkgs", "bin/cache/pkgs"},
                                         DownloadsCase{"../x", "x"},
                                         DownloadsCase{"/srv/./zarn/../packages", "/srv/packages"}));

// A credential is a placeholder only when it is empty or starts with the exact, case-sensitive
// YOUR_; a shorter prefix or YOUR_ further in does not count.
TEST(IsPlaceholderCredential, EmptyOrYourPrefix) {
  EXPECT_TRUE(isPlaceholderCredential(""));
  EXPECT_TRUE(isPlaceholderCredential("YOUR_"));
  EXPECT_TRUE(isPlaceholderCredential("YOUR_ID"));
  EXPECT_FALSE(isPlaceholderCredential("YOUR"));
  EXPECT_FALSE(isPlaceholderCredential("your_id"));
  EXPECT_FALSE(isPlaceholderCredential("ID_YOUR_"));
}

struct QueryCase {
  std::string url;
  std::string expected;
};

class WithPlatformQueryTest : public testing::TestWithParam<QueryCase> {};

// withPlatformQuery forces platform=linux, either appended after ? or &, or written over an
// existing platform value in place.
TEST_P(WithPlatformQueryTest, SetsThePlatformParameter) {
  EXPECT_EQ(withPlatformQuery(GetParam().url), GetParam().expected);
}

// A trailing "?" keeps an empty slot before "&platform", a key ending in "platform" such as
// targetplatform is rewritten too, a fragment is dropped, and an empty URL becomes just the query.
INSTANTIATE_TEST_SUITE_P(
    Urls, WithPlatformQueryTest,
    testing::Values(QueryCase{"https://h/m.json", "https://h/m.json?platform=linux"},
                    QueryCase{"https://h/m.json?a=1", "https://h/m.json?a=1&platform=linux"},
                    QueryCase{"https://h/m.json?", "https://h/m.json?&platform=linux"},
                    QueryCase{"https://h/m?platform=windows&b=2", "https://h/m?platform=linux&b=2"},
                    QueryCase{"https://h/m?a=1&platform=", "https://h/m?a=1&platform=linux"},
                    QueryCase{"https://h/m?targetplatform=x&c", "https://h/m?targetplatform=linux&c"},
                    QueryCase{"https://h/m?platform=mac#frag", "https://h/m?platform=linux"},
                    QueryCase{"", "?platform=linux"}));

} // namespace
} // namespace zarn
