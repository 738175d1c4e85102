#include "ui/host/VisualText.h"

#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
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

/// The cut-off forms of characters of two, three and four bytes: a lead byte followed by fewer of the
/// continuation bytes than it announces, at every point the character can be cut.
std::vector<std::string> cutOffSequences() {
  std::vector<std::string> cut;
  for (const std::string whole : {"ש", "ل", "€", "\U0001F600"}) {
    for (std::size_t length = 1; length < whole.size(); ++length) {
      cut.push_back(whole.substr(0, length));
    }
  }
  return cut;
}

/// The bytes of `text` spelled out, to name a case.
std::string hexOf(std::string_view text) {
  return hexEncode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::uint32_t>(text.size()));
}

/// Text placed at the very end of a readable page that an unreadable one follows, so that reading a byte past its
/// end crashes the test, in code built with the sanitizers or not.
class PageEndTest : public ::testing::Test {
protected:
  void SetUp() override {
    pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, pageSize * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    first = static_cast<char*>(pages);
    ASSERT_EQ(mprotect(first + pageSize, pageSize, PROT_NONE), 0);
  }

  void TearDown() override {
    if (first != nullptr) {
      munmap(first, pageSize * 2);
    }
  }

  /// `text` as its own bytes right before the unreadable page, with no terminating zero.
  std::string_view atPageEnd(std::string_view text) const {
    char* start = first + pageSize - text.size();
    std::memcpy(start, text.data(), text.size());
    return {start, text.size()};
  }

  std::size_t pageSize = 0;
  char* first = nullptr;
};

TEST_F(PageEndTest, ReadingPastThePlacedTextCrashes) {
  const std::string_view text = atPageEnd("שלום");
  EXPECT_DEATH(static_cast<void>(*static_cast<const volatile char*>(text.data() + text.size())), "");
}

TEST_F(PageEndTest, NameEndingInACutOffSequenceIsReadToItsEndOnly) {
  for (const std::string& cut : cutOffSequences()) {
    SCOPED_TRACE(hexOf(cut));
    // The cut-off sequence is one replacement character, a neutral at the end of a right-to-left text.
    EXPECT_EQ(visualOrder(atPageEnd("שלום " + cut)), "\uFFFD םולש");
    EXPECT_EQ(visualOrder(atPageEnd("ש " + cut)), "\uFFFD ש");
    // Lam before it stands alone: the replacement character does not join.
    EXPECT_EQ(visualOrder(atPageEnd("ل" + cut)), "\uFFFD\uFEDD");
    EXPECT_TRUE(needsVisualOrder(atPageEnd("שלום " + cut)));
  }
}

TEST_F(PageEndTest, LeftToRightNameEndingInACutOffSequenceComesBackByteForByte) {
  for (const std::string& cut : cutOffSequences()) {
    SCOPED_TRACE(hexOf(cut));
    const std::string stored = "Game " + cut;
    EXPECT_FALSE(needsVisualOrder(atPageEnd(stored)));
    EXPECT_EQ(visualOrder(atPageEnd(stored)), stored);
  }
}

TEST_F(PageEndTest, FolderNameEndingInACutOffSequenceTakesNothingOfTheNextOne) {
  for (const std::string& cut : cutOffSequences()) {
    SCOPED_TRACE(hexOf(cut));
    // In a path that reads left to right, the replacement character stays after the name it ends.
    EXPECT_EQ(visualPathOrder(atPageEnd("/שלום/עולם" + cut)), "/םולש/םלוע\uFFFD");
    EXPECT_EQ(visualPathOrder(atPageEnd("/שלום" + cut + "/src")), "/םולש\uFFFD/src");
    EXPECT_EQ(visualPathOrder(atPageEnd("/שלום" + cut + "/עולם")), "/םולש\uFFFD/םלוע");
  }
}

} // namespace
} // namespace zarn
