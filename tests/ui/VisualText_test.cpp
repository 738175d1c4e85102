#include "ui/host/VisualText.h"

#include <gtest/gtest.h>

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
                      Case{"ArabicLamAlef", "سلام", "\uFEE1\uFEFC\uFEB3"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(VisualPathOrderTest, FoldersKeepTheirOrderAndHebrewNamesReadRightToLeft) {
  EXPECT_EQ(visualPathOrder("/home/שלום/עולם/src"), "/home/םולש/םלוע/src");
  EXPECT_EQ(visualPathOrder("/home/dan/Projects/Game"), "/home/dan/Projects/Game");
  EXPECT_EQ(visualPathOrder("/home/dan/שלום 2/"), "/home/dan/2 םולש/");
  EXPECT_EQ(visualPathOrder("/p/שלום/שלום.telvorproj"), "/p/םולש/םולש.telvorproj") << "the extension stays right";
}

TEST(NeedsVisualOrderTest, OnlyRightToLeftCharactersNeedIt) {
  for (const char* text : {"", "Project", "Ödön – “€”", "Жанна", "王小明", "สมชาย", "\xEF\xAC\x80" /* ff */}) {
    EXPECT_FALSE(needsVisualOrder(text)) << text;
  }
  for (const char* text : {"a שלום", "محمد", "\uFEE1", "x\u200Fy"}) {
    EXPECT_TRUE(needsVisualOrder(text)) << text;
  }
}

} // namespace
} // namespace zarn
