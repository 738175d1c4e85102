/*
 * Tests the text helpers behind the settings file: escaping keys and values, percent decoding,
 * trimming, and decoding that undoes either escape.
 */
#include "state/SettingsText.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

// Keys escape space, %, /, =, @ and backslash as %XX in upper-case hex; every other character
// passes through.
TEST(EscapeConf, KeysEscapeTheirSixBytesInUpperCaseHex) {
  EXPECT_EQ(escapeConfKey("a b%c/d=e@f\\g"), "a%20b%25c%2Fd%3De%40f%5Cg");
  EXPECT_EQ(escapeConfKey("Projects\\12\\lastOpened"), "Projects%5C12%5ClastOpened");
}

TEST(EscapeConf, ValuesEscapeOnlyLineFeedPercentAndAt) {
  EXPECT_EQ(escapeConfValue("a\nb%c@d"), "a%0Ab%25c%40d");
  // Backslash, =, tab, #, ;, [, carriage return, spaces and high bytes all pass through values
  // unchanged.
  const std::string kept = "D:\\Work = x\t#;[\r \xc3\xa9";
  EXPECT_EQ(escapeConfValue(kept), kept);
}

struct DecodeCase {
  std::string text;
  std::string decoded;
};

class PercentDecodeTest : public testing::TestWithParam<DecodeCase> {};

// Only % followed by two hex digits of either case is decoded. Incomplete or invalid escapes stay
// literal, + is not turned into a space, and in "%%41" the first % stays while the rest decodes.
TEST_P(PercentDecodeTest, DecodesOnlyWholeEscapes) {
  EXPECT_EQ(percentDecode(GetParam().text), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Texts, PercentDecodeTest,
                         testing::Values(DecodeCase{"%41", "A"}, DecodeCase{"%2541", "%41"},
                                         DecodeCase{"%4a%4A", "JJ"}, DecodeCase{"%G1", "%G1"},
                                         DecodeCase{"ab%4", "ab%4"}, DecodeCase{"%", "%"},
                                         DecodeCase{"a+b", "a+b"}, DecodeCase{"%00x", std::string("\0x", 2)},
                                         DecodeCase{"%%41", "%A"}));

// Only space, tab and carriage return are trimmed, at both ends; line feeds stay.
TEST(TrimConfText, TrimsTabsCarriageReturnsAndSpacesOnly) {
  EXPECT_EQ(trimConfText(" \t\r a b \r\t "), "a b");
  EXPECT_EQ(trimConfText("\na\n"), "\na\n");
  EXPECT_EQ(trimConfText(" \t\r"), "");
}

TEST(EscapeConf, EscapedValuesDecodeBackUnchanged) {
  const std::string value = "line\nbreak 100% user@example.com =\\";
  EXPECT_EQ(percentDecode(escapeConfValue(value)), value);
  const std::string key = "odd key/with=all@kinds\\%";
  EXPECT_EQ(percentDecode(escapeConfKey(key)), key);
}

} // namespace
} // namespace zarn
