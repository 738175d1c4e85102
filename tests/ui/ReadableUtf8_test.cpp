/*
 * Checks that readableUtf8 swaps each invalid UTF-8 sequence for U+FFFD while keeping every valid
 * byte, and that isReadableUtf8 holds exactly when that swap changes nothing. A table of stored
 * and expected texts drives the main test. Another places cut-off sequences from the PageEnd
 * helper after "Game ". A third checks that the theme's text helpers apply the same replacement,
 * reorder right-to-left text, and hand back readable text without copying it.
 */
#include "ui/host/ReadableUtf8.h"

#include "HeadlessUi.h"
#include "PageEnd.h"
#include "ui/host/UiTheme.h"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

struct Case {
  const char* name;
  std::string stored;
  std::string readable;
};

class ReadableUtf8Test : public ::testing::TestWithParam<Case> {};

TEST_P(ReadableUtf8Test, ReplacesEachInvalidSequenceAndKeepsEverythingElse) {
  const Case& c = GetParam();
  EXPECT_EQ(readableUtf8(c.stored), c.readable);
  // Tying the predicate to equality lets every case test both functions: any replacement means the
  // text was not readable.
  EXPECT_EQ(isReadableUtf8(c.stored), c.stored == c.readable);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadableUtf8Test,
    ::testing::Values(
        Case{"Empty", "", ""}, Case{"Ascii", "Project 42/src", "Project 42/src"},
        Case{"EveryLength", "Ö€王\U0001F600", "Ö€王\U0001F600"},
        Case{"LargestCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        // The byte after a cut-off lead byte is kept: the separator stays.
        Case{"CutOffBeforeSeparator", "ab\xD7/src", "ab\uFFFD/src"},
        Case{"CutOffThreeByteBeforeLetter", "\xE2\x82x", "\uFFFDx"},
        Case{"CutOffFourByteBeforeHebrew", "\xF0\x9F\x98ש", "\uFFFDש"},
        Case{"StrayContinuations", "a\x80\xBF" "b", "a\uFFFD\uFFFDb"},
        // Never the lead of anything: overlong two-byte forms and bytes past the four-byte leads.
        Case{"OverlongSlash", "\xC0\xAF", "\uFFFD\uFFFD"},
        Case{"OverlongThreeByte", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        Case{"Surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        Case{"PastTheLastCodePoint", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        Case{"NoLeadByte", "\xF8\xFF", "\uFFFD\uFFFD"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(ReadableUtf8PageEndTest, ACutOffSequenceAtTheEndIsReadToTheEndOnly) {
  const test::PageEnd pages;
  ASSERT_TRUE(pages.ready());
  for (const std::string& cut : test::cutOffSequences()) {
    SCOPED_TRACE(test::hexOf(cut));
    // Each cut-off tail, whatever its length, must collapse to a single replacement after the
    // readable prefix.
    EXPECT_FALSE(isReadableUtf8(pages.place("Game " + cut)));
    EXPECT_EQ(readableUtf8(pages.place("Game " + cut)), "Game \uFFFD");
  }
}

TEST(DrawnTextTest, TextThatIsNotUtf8IsDrawnWithNothingValidLost) {
  test::HeadlessUi ui;
  EXPECT_EQ(uiThemePathText("/home/ab\xD7/src"), "/home/ab\uFFFD/src");
  EXPECT_EQ(uiThemeText("Game \xD7" "2"), "Game \uFFFD" "2");
  EXPECT_EQ(uiThemeText("שלום \xD7"), "\uFFFD םולש");
  const std::string stored = "Game 2";
  // Equal data pointers mean the returned text refers to the stored string's own buffer.
  EXPECT_EQ(uiThemeText(stored).data(), stored.data()) << "readable text is drawn as stored, without a copy";
}

} // namespace
} // namespace zarn
