/*
 * Table-driven tests for the project table helpers. searchWords splits and lowers a query,
 * visibleProjectRows keeps the indices whose name or path contains every word, and
 * orderProjectRows sorts those indices in place. projectRowLess must agree with lessIgnoreCase on
 * names. The small builders fill only the fields a case needs.
 */
#include "ui/ProjectTable.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

ProjectRecord project(std::string name, std::string path, std::int64_t lastOpened = 0) {
  ProjectRecord record;
  record.name = std::move(name);
  record.path = std::move(path);
  record.lastOpened = lastOpened;
  return record;
}

struct WordsCase {
  const char* text;
  std::vector<std::string> words;
};

class SearchWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(SearchWordsTest, SplitsAtSpacesAndTabsAndLowersAsciiOnly) {
  EXPECT_EQ(searchWords(GetParam().text), GetParam().words);
}

// Whitespace-only input gives no words. Only ASCII capitals are lowered, so the accented capital
// keeps its bytes. A newline is not a separator, so "a\nb" stays one word.
INSTANTIATE_TEST_SUITE_P(Texts, SearchWordsTest,
                         testing::Values(WordsCase{"", {}}, WordsCase{" \t  \t", {}},
                                         WordsCase{"  Foo \t\t BAR  ", {"foo", "bar"}},
                                         WordsCase{"\xC3\x89T\xC3\xA9", {"\xC3\x89t\xC3\xA9"}},
                                         WordsCase{"a\nb", {"a\nb"}}));

struct FilterCase {
  const char* label;
  const char* search;
  // Expected indices into kSearched, in ascending stored order.
  std::vector<std::int32_t> visible;
};

/// Names and paths the filter cases search in.
const ProjectList kSearched = {
    project("My Foo", "/work/bar/one.telvorproj"),
    project("foo only", "/work/other/two.telvorproj"),
    project("Demo", "/home/ann/proj/demo/three.telvorproj"),
    project("\xC3\x89quipe", "/x/\xC3\xA9quipe"),
    project("alpha", "/A/B"),
};

class VisibleRowsTest : public testing::TestWithParam<FilterCase> {};

TEST_P(VisibleRowsTest, KeepsStoredOrderOfTheMatches) {
  // Each word must occur in the lowered name or path of a row. "oj/de" matches ".../proj/demo/..."
  // across the slash, and "ALPHA /a/b" matches row 4 because its path "/A/B" is lowered too.
  EXPECT_EQ(visibleProjectRows(kSearched, searchWords(GetParam().search)), GetParam().visible) << GetParam().label;
}

// "BAR Foo" matches only row 0, where foo is in the name and bar in the path. Row 1 has foo but no
// bar.
INSTANTIATE_TEST_SUITE_P(
    Searches, VisibleRowsTest,
    testing::Values(FilterCase{"no words", "", {0, 1, 2, 3, 4}},
                    FilterCase{"spaces and tabs only", "  \t ", {0, 1, 2, 3, 4}},
                    FilterCase{"words found in different fields, any order", "  BAR   Foo ", {0}},
                    FilterCase{"one word in either field", "foo", {0, 1}},
                    FilterCase{"across a path separator", "oj/de", {2}},
                    FilterCase{"accented capital not folded", "\xC3\x89quipe", {3}},
                    FilterCase{"accented small letter not folded", "\xC3\xA9quipe", {3}},
                    FilterCase{"ASCII capital folded", "ALPHA /a/b", {4}},
                    FilterCase{"no match", "zzz", {}}));

struct LessCase {
  const char* x;
  const char* y;
  bool less;
};

class LessIgnoreCaseTest : public testing::TestWithParam<LessCase> {};

// Bytes are compared after ASCII lowering as unsigned values, and a proper prefix sorts before the
// longer text.
TEST_P(LessIgnoreCaseTest, OrdersLowerCasedBytesAsUnsigned) {
  const std::string x = GetParam().x;
  const std::string y = GetParam().y;
  EXPECT_EQ(lessIgnoreCase(x.data(), x.size(), y.data(), y.size()), GetParam().less) << x << " < " << y;
}

// After lowering, "A" becomes 'a' (97) while '[' is 91, so "[" sorts first. The byte 0xC3 (195)
// ranks above 'z' (122) because bytes compare unsigned.
INSTANTIATE_TEST_SUITE_P(Texts, LessIgnoreCaseTest,
                         testing::Values(LessCase{"ab", "abc", true}, LessCase{"abc", "ab", false},
                                         LessCase{"abc", "ABC", false}, LessCase{"ABC", "abc", false},
                                         LessCase{"", "a", true}, LessCase{"", "", false},
                                         LessCase{"a", "B", true}, LessCase{"B", "a", false},
                                         // '[' lies between the capitals and the small letters.
                                         LessCase{"[", "A", true}, LessCase{"A", "[", false},
                                         LessCase{"z", "\xC3\xA9", true}, LessCase{"\xC3\xA9", "z", false}));

// These builders share the path "/p", so rows differ only in the name, the one varied field and
// lastOpened.
ProjectRecord withPlatform(std::string name, std::string platform, std::int64_t lastOpened) {
  ProjectRecord record = project(std::move(name), "/p", lastOpened);
  record.targetPlatform = std::move(platform);
  return record;
}

ProjectRecord withEditor(std::string name, std::string version, std::int64_t lastOpened) {
  ProjectRecord record = project(std::move(name), "/p", lastOpened);
  record.editorVersion = std::move(version);
  return record;
}

ProjectRecord favourite(std::string name, std::int64_t lastOpened) {
  ProjectRecord record = project(std::move(name), "/p", lastOpened);
  record.favorite = true;
  return record;
}

struct OrderCase {
  const char* label;
  ProjectList projects;
  // Judging by the cases, the fields in order are favourites first, sort column, ascending and the
  // installed editor version.
  ProjectRowOrder order;
  std::vector<std::string> names;
};

class OrderRowsTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderRowsTest, SortsStablyByTheChosenOrder) {
  const OrderCase& c = GetParam();
  // No search words are given, so every row is visible in stored order before the sort.
  std::vector<std::int32_t> rows = visibleProjectRows(c.projects, {});
  orderProjectRows(c.projects, c.order, rows);
  std::vector<std::string> names;
  for (const std::int32_t row : rows) {
    names.push_back(c.projects[static_cast<std::size_t>(row)].name);
  }
  EXPECT_EQ(names, c.names) << c.label;
}

// "Alpha" and "alpha" are equal ignoring case but differ in time, so ties become visible.
const ProjectList kNames = {project("beta", "/b", 30), project("Alpha", "/a", 10), project("alpha", "/c", 20)};

// The name ties put "alpha" (20) before "Alpha" (10) in both directions, so the newer-first
// tie-break is not reversed. For editor versions, "own" sorts by the order's installed string:
// "ZARN 2.0" falls between "1.5" and "ZARN 3", and "ZARN Editor" falls between "ZARN 3" and "ZARN
// f" because '3' < 'e' < 'f' after lowering. The long names agree ignoring case beyond sixteen
// bytes, so the shortest sorts first, then " a" before " B". "fav b" and "fav a" both have time 5
// and keep their stored order.
INSTANTIATE_TEST_SUITE_P(
    Orders, OrderRowsTest,
    testing::Values(
        OrderCase{"stored order is kept as it is, even when not newest first",
                  kNames,
                  {false, ProjectSortColumn::None, true, {}},
                  {"beta", "Alpha", "alpha"}},
        OrderCase{"name ascending, equal names newest first",
                  kNames,
                  {false, ProjectSortColumn::Name, true, {}},
                  {"alpha", "Alpha", "beta"}},
        OrderCase{"name descending keeps newest first between equal names",
                  kNames,
                  {false, ProjectSortColumn::Name, false, {}},
                  {"beta", "alpha", "Alpha"}},
        OrderCase{"an empty platform sorts as this build's platform",
                  {withPlatform("x", "xbox", 3), withPlatform("none", "", 2), withPlatform("a", "android", 1)},
                  {false, ProjectSortColumn::Platform, true, {}},
                  {"a", "none", "x"}},
        OrderCase{"a record without editor version sorts by the installed version",
                  {withEditor("three", "ZARN 3", 3), withEditor("own", "", 2), withEditor("old", "1.5", 1)},
                  {false, ProjectSortColumn::EditorVersion, true, "ZARN 2.0"},
                  {"old", "own", "three"}},
        OrderCase{"without an installed editor it sorts as \"ZARN Editor\"",
                  {withEditor("own", "", 3), withEditor("three", "ZARN 3", 2), withEditor("zed", "ZARN f", 1)},
                  {false, ProjectSortColumn::EditorVersion, true, "ZARN Editor"},
                  {"three", "own", "zed"}},
        OrderCase{"favourites first, each group newest first, equal times in stored order",
                  {project("plain new", "/1", 9), favourite("fav b", 5), project("plain old", "/2", 1),
                   favourite("fav a", 5), favourite("fav newest", 7)},
                  {true, ProjectSortColumn::None, true, {}},
                  {"fav newest", "fav b", "fav a", "plain new", "plain old"}},
        OrderCase{"long names decided after their first sixteen bytes",
                  {project("Long project name B", "/1", 3), project("long project name a", "/2", 2),
                   project("Long project name", "/3", 1)},
                  {false, ProjectSortColumn::Name, true, {}},
                  {"Long project name", "long project name a", "Long project name B"}},
        OrderCase{"favourites stay first whatever the direction",
                  {project("b", "/1", 1), favourite("a", 1), project("c", "/2", 1)},
                  {true, ProjectSortColumn::Name, false, {}},
                  {"a", "c", "b"}}));

TEST(ProjectRowLess, AgreesWithLessIgnoreCaseOnAnyTwoNames) {
  // Names from a small alphabet with capitals, a zero byte and bytes above 127, long enough to pass sixteen bytes.
  const char alphabet[] = {'a', 'A', 'b', 'B', 'z', '[', ' ', '\0', '\xC3', '\xA9'};
  // A fixed seed makes the names, and any failing pair, the same on every run.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    // A linear congruential step; the upper bits are returned because the lowest bits of such a
    // step repeat quickly.
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  ProjectList projects;
  for (int i = 0; i < 300; ++i) {
    // Lengths run from 0 to 23, so many names pass sixteen bytes.
    std::string name(static_cast<std::size_t>(next() % 24), 'a');
    for (char& c : name) {
      // Only about one character in three is drawn from the alphabet and the rest are 'a', so
      // names often share long prefixes.
      c = next() % 3 == 0 ? alphabet[next() % sizeof alphabet] : 'a';
    }
    projects.push_back(project(name, "/p", 0));
  }
  const ProjectRowOrder byName{false, ProjectSortColumn::Name, true, {}};
  // All 300 by 300 ordered pairs are checked, including each row against itself. Every row has
  // lastOpened 0, so equal names have no time to break the tie and projectRowLess must answer
  // false just as lessIgnoreCase does.
  for (std::int32_t a = 0; a < 300; ++a) {
    for (std::int32_t b = 0; b < 300; ++b) {
      const std::string& x = projects[static_cast<std::size_t>(a)].name;
      const std::string& y = projects[static_cast<std::size_t>(b)].name;
      ASSERT_EQ(projectRowLess(projects, byName, a, b), lessIgnoreCase(x.data(), x.size(), y.data(), y.size()))
          << a << " " << b;
    }
  }
}

// A project's own version wins even when an editor is installed. Without one, an empty installed
// version gives the plain name; otherwise the installed version is prefixed with "ZARN ".
TEST(EditorLabel, OwnVersionThenInstalledVersionThenThePlainName) {
  const ProjectRecord own = withEditor("own", "2023.4", 0);
  const ProjectRecord none = withEditor("none", "", 0);

  EXPECT_EQ(editorLabel(own, ""), "2023.4");
  EXPECT_EQ(editorLabel(none, ""), "ZARN Editor");
  EXPECT_EQ(editorLabel(none, "1.4.2"), "ZARN 1.4.2");
  EXPECT_EQ(editorLabel(own, "1.4.2"), "2023.4");
}

} // namespace
} // namespace zarn
