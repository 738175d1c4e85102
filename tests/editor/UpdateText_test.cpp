/*
 * Table tests for the updater's text helpers: HTTPS URL splitting, file-name sanitizing and
 * first-line reading, each case checked on its own.
 */
#include "editor/UpdateText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace zarn::test {
namespace {

// host, port and path are compared only when valid is true.
struct UrlCase {
  const char* url;
  bool valid;
  const char* host;
  std::uint32_t port;
  const char* path;
};

class SplitHttpsUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(SplitHttpsUrlTest, SplitsOrRefuses) {
  const UrlCase& c = GetParam();
  HttpsUrl parts;
  // ASSERT stops a case whose accept-or-refuse result is wrong, printing its URL, before any part
  // is compared.
  ASSERT_EQ(splitHttpsUrl(c.url, parts), c.valid) << c.url;
  if (!c.valid) return;
  EXPECT_EQ(parts.host, c.host);
  EXPECT_EQ(parts.port, c.port);
  EXPECT_EQ(parts.path, c.path);
}

// Accepted rows show a missing port means 443, a missing path means "/", and query, fragment and
// text before '@' stay as they are; refused rows cover a non-https or upper-case scheme, an empty
// host, port 0, ports above 65535 including one too long for any integer, non-digit or empty
// ports, and bracketed IPv6 hosts.
INSTANTIATE_TEST_SUITE_P(
    Urls, SplitHttpsUrlTest,
    ::testing::Values(UrlCase{"https://updates.example.com/m.json?platform=linux", true, "updates.example.com", 443,
                              "/m.json?platform=linux"},
                      UrlCase{"https://127.0.0.1:8443/a/b#frag", true, "127.0.0.1", 8443, "/a/b#frag"},
                      UrlCase{"https://host", true, "host", 443, "/"},
                      UrlCase{"https://host:65535", true, "host", 65535, "/"},
                      UrlCase{"https://user@host:1/x", true, "user@host", 1, "/x"},
                      UrlCase{"https://host/%20?q=a:b", true, "host", 443, "/%20?q=a:b"},
                      UrlCase{"http://host/x", false, "", 0, ""}, UrlCase{"HTTPS://host/x", false, "", 0, ""},
                      UrlCase{"https:///x", false, "", 0, ""}, UrlCase{"https://", false, "", 0, ""},
                      UrlCase{"https://host:0/x", false, "", 0, ""}, UrlCase{"https://host:65536/x", false, "", 0, ""},
                      UrlCase{"https://host:44a/x", false, "", 0, ""}, UrlCase{"https://host:/x", false, "", 0, ""},
                      UrlCase{"https://:443/x", false, "", 0, ""},
                      UrlCase{"https://host:99999999999999999999/x", false, "", 0, ""},
                      UrlCase{"https://[::1]:443/x", false, "", 0, ""}));

// Letters, digits, '.' and '-' survive and every other byte becomes '_', so "../x y" keeps its
// dots but loses the slash and space.
TEST(SanitizeForFileNameTest, KeepsOnlySafeBytes) {
  EXPECT_EQ(sanitizeForFileName("1.2.0+b7"), "1.2.0_b7");
  EXPECT_EQ(sanitizeForFileName("a-Z.9"), "a-Z.9");
  EXPECT_EQ(sanitizeForFileName("../x y"), ".._x_y");
  // Each byte of a multi-byte character becomes one '_'.
  EXPECT_EQ(sanitizeForFileName("v\xC3\xA9"), "v__");
  EXPECT_EQ(sanitizeForFileName(""), "");
}

struct LineCase {
  const char* content;
  const char* line;
};

class ReadFirstLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadFirstLineTest, TrimsTheLineEnd) {
  TempDir temp;
  writeFile(temp / "version", GetParam().content);
  EXPECT_EQ(readFirstLine((temp / "version").string()), GetParam().line);
}

// Trailing spaces and carriage returns are cut in any mix, but a tab and leading spaces are kept;
// only text before the first newline counts, so a leading newline gives an empty line.
INSTANTIATE_TEST_SUITE_P(Lines, ReadFirstLineTest,
                         ::testing::Values(LineCase{"", ""}, LineCase{"1.4.2", "1.4.2"},
                                           LineCase{"1.4.2 \r\n", "1.4.2"}, LineCase{"1.4.2\r \r\n", "1.4.2"},
                                           LineCase{"1.4.2\t\r\n", "1.4.2\t"}, LineCase{"a\nb\n", "a"},
                                           LineCase{"\nb\n", ""}, LineCase{"  x y  \n", "  x y"}));

// A missing file reads as empty, the same as an empty file, rather than failing.
TEST(ReadFirstLineTest, MissingFileGivesEmptyText) {
  TempDir temp;
  EXPECT_EQ(readFirstLine((temp / "missing").string()), "");
}

} // namespace
} // namespace zarn::test
