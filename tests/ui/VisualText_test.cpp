#include "ui/host/VisualText.h"

#include "PageEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn {
namespace {

struct Case {
  const char* name;
  const char* stored;
  const char* drawn;
};

class VisualOrderTest : public ::testing::TestWithParam<Case> {};

TEST_P(VisualOrderTest, DrawsTheStoredTextInVisualOrder) {
  EXPECT_EQ(visualOrder(GetParam().stored), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VisualOrderTest,
    ::testing::Values(Case{"LeftToRightUnchanged", "Project Ödön 42", "Project Ödön 42"},
                      Case{"CyrillicUnchanged", "Жанна", "Жанна"},
                      Case{"HebrewReversed", "שלום", "םולש"},
                      // A right-to-left text keeps its numbers reading left to right, placed before it.
                      Case{"HebrewWithNumber", "שלום 12", "12 םולש"},
                      Case{"HebrewInsideLatin", "Game שלום עולם v", "Game םלוע םולש v"},
                      // A number after a right-to-left run belongs to it.
                      Case{"NumberAfterHebrewInsideLatin", "Game שלום 2", "Game 2 םולש"},
                      Case{"BracketsMirrored", "שלום (2)", "(2) םולש"},
                      // Meem, hah, meem, dal: initial, medial, medial, final.
                      Case{"ArabicJoined", "محمد", "\uFEAA\uFEE4\uFEA4\uFEE3"},
                      // Lam before alef becomes their one ligature; meem after alef stands alone.
                      Case{"ArabicLamAlef", "سلام", "\uFEE1\uFEFC\uFEB3"},
                      // A non-joiner parts lam and alef, which stand alone, and is not drawn.
                      Case{"ArabicNonJoinerLeftOut", "ل\u200Cا", "\uFE8D\uFEDD"},
                      // A right-to-left isolate reorders what it holds although no letter reads right to left;
                      // the controls are not drawn.
                      Case{"RightToLeftIsolate", "Iso \u20671, 2\u2069 end", "Iso 2 ,1 end"},
                      Case{"LeftToRightIsolateNotDrawn", "a\u2066b\u2069c", "abc"},
                      Case{"MarkNotDrawn", "x\u200Fy", "xy"},
                      // Neither variation selector, joiner nor soft hyphen reads right to left: kept as stored.
                      Case{"VariationSelectorAndJoinersKept", "\u2714\uFE0F a\u200Db\u00ADc",
                           "\u2714\uFE0F a\u200Db\u00ADc"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(VisualPathOrderTest, FoldersKeepTheirOrderAndHebrewNamesReadRightToLeft) {
  EXPECT_EQ(visualPathOrder("/home/שלום/עולם/src"), "/home/םולש/םלוע/src");
  EXPECT_EQ(visualPathOrder("/home/dan/Projects/Game"), "/home/dan/Projects/Game");
  EXPECT_EQ(visualPathOrder("/home/dan/שלום 2/"), "/home/dan/2 םולש/");
  EXPECT_EQ(visualPathOrder("/p/שלום/שלום.telvorproj"), "/p/םולש/םולש.telvorproj") << "the extension stays right";
}

TEST(NeedsVisualOrderTest, OnlyRightToLeftCharactersAndDirectionalControlsNeedIt) {
  for (const char* text : {"", "Project", "Ödön – “€”", "Жанна", "王小明", "สมชาย", "\xEF\xAC\x80" /* ff */,
                           "\u2714\uFE0F", "\U0001F468\u200D\U0001F469", "Game \xD7"}) {
    EXPECT_FALSE(needsVisualOrder(text)) << text;
  }
  for (const char* text : {"a שלום", "محمد", "\uFEE1", "x\u200Fy", "\u2066x\u2069", "١٢", "שלום \xF0"}) {
    EXPECT_TRUE(needsVisualOrder(text)) << text;
  }
}

/// Text right before an unreadable page, so that an over-read crashes the test.
class PageEndTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(pages.ready()); }

  std::string_view atPageEnd(std::string_view text) const { return pages.place(text); }

  test::PageEnd pages;
};

TEST_F(PageEndTest, ReadingPastThePlacedTextCrashes) {
  const std::string_view text = atPageEnd("שלום");
  EXPECT_DEATH(static_cast<void>(*static_cast<const volatile char*>(text.data() + text.size())), "");
}

TEST_F(PageEndTest, NameEndingInACutOffSequenceIsReadToItsEndOnly) {
  for (const std::string& cut : test::cutOffSequences()) {
    SCOPED_TRACE(test::hexOf(cut));
    // The cut-off sequence is one replacement character, a neutral at the end of a right-to-left text.
    EXPECT_EQ(visualOrder(atPageEnd("שלום " + cut)), "\uFFFD םולש");
    EXPECT_EQ(visualOrder(atPageEnd("ש " + cut)), "\uFFFD ש");
    // Lam before it stands alone: the replacement character does not join.
    EXPECT_EQ(visualOrder(atPageEnd("ل" + cut)), "\uFFFD\uFEDD");
    EXPECT_TRUE(needsVisualOrder(atPageEnd("שלום " + cut)));
  }
}

TEST(VisualOrderTest, ACutOffSequenceInsideTheTextTakesNoByteAfterIt) {
  for (const std::string& cut : test::cutOffSequences()) {
    SCOPED_TRACE(test::hexOf(cut));
    // One replacement character, and the "/" after it stays: neutrals between Hebrew and Latin read right to left.
    EXPECT_EQ(visualOrder("ש " + cut + "/x"), "x/\uFFFD ש");
    EXPECT_EQ(visualPathOrder("/שלום" + cut + "x/src"), "/םולש\uFFFDx/src");
  }
}

TEST_F(PageEndTest, LeftToRightNameEndingInACutOffSequenceComesBackByteForByte) {
  for (const std::string& cut : test::cutOffSequences()) {
    SCOPED_TRACE(test::hexOf(cut));
    const std::string stored = "Game " + cut;
    EXPECT_FALSE(needsVisualOrder(atPageEnd(stored)));
    EXPECT_EQ(visualOrder(atPageEnd(stored)), stored);
  }
}

TEST_F(PageEndTest, FolderNameEndingInACutOffSequenceTakesNothingOfTheNextOne) {
  for (const std::string& cut : test::cutOffSequences()) {
    SCOPED_TRACE(test::hexOf(cut));
    // In a path that reads left to right, the replacement character stays after the name it ends.
    EXPECT_EQ(visualPathOrder(atPageEnd("/שלום/עולם" + cut)), "/םולש/םלוע\uFFFD");
    EXPECT_EQ(visualPathOrder(atPageEnd("/שלום" + cut + "/src")), "/םולש\uFFFD/src");
    EXPECT_EQ(visualPathOrder(atPageEnd("/שלום" + cut + "/עולם")), "/םולש\uFFFD/םלוע");
  }
}

} // namespace
} // namespace zarn
