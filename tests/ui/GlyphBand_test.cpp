#include "ui/host/GlyphBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace zarn {
namespace {

constexpr int kWidth = 64;
constexpr int kTop = 10;

/// A glyph's coverage in which every texel says whose it is.
std::vector<unsigned char> coverageOf(GlyphBand::Key key, int width, int height) {
  return std::vector<unsigned char>(static_cast<std::size_t>(width * height), static_cast<unsigned char>(key));
}

unsigned char texelAt(const GlyphBand& band, int x, int y) {
  return band.texels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(band.width()) +
                       static_cast<std::size_t>(x)];
}

/// Every texel of each placed glyph holds its own coverage, the texels around it are clear, and no two overlap.
void expectIntact(const GlyphBand& band) {
  std::vector<int> owner(band.texels().size(), -1);
  for (const GlyphBand::Placed& placed : band.placed()) {
    const TexelRect& r = placed.rect;
    ASSERT_GE(r.y, band.top());
    ASSERT_LE(r.y + r.height, band.height());
    ASSERT_LE(r.x + r.width, band.width());
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) {
        EXPECT_EQ(texelAt(band, x, y), static_cast<unsigned char>(placed.key)) << "key " << placed.key;
        int& cell = owner[static_cast<std::size_t>(y * band.width() + x)];
        EXPECT_EQ(cell, -1) << "keys " << cell << " and " << placed.key << " overlap";
        cell = static_cast<int>(placed.key);
      }
    }
    if (r.y + r.height < band.height()) {
      EXPECT_EQ(texelAt(band, r.x, r.y + r.height), 0) << "padding below key " << placed.key;
    }
    if (r.x + r.width < band.width()) {
      EXPECT_EQ(texelAt(band, r.x + r.width, r.y), 0) << "padding right of key " << placed.key;
    }
  }
}

GlyphBand bandWithBase(int rows, int maxRows) {
  std::vector<unsigned char> base(static_cast<std::size_t>(kWidth * kTop), 0xEE);
  GlyphBand band;
  band.reset(base.data(), kWidth, kTop, rows, maxRows);
  return band;
}

TEST(GlyphBandTest, PlacesGlyphsBelowTheAtlasUntilFullAndReportsTheRowsWritten) {
  GlyphBand band = bandWithBase(20, 20);
  EXPECT_EQ(band.takeChangedRows().first, band.takeChangedRows().second) << "a fresh band has nothing to upload";
  GlyphBand::Key key = 1;
  while (true) {
    const std::vector<unsigned char> coverage = coverageOf(key, 9, 6);
    if (!band.place(key, 9, 6, coverage.data())) {
      break;
    }
    ++key;
  }
  // Six glyphs of ten texels (one of padding) to a shelf of 64, two shelves of seven rows in twenty.
  EXPECT_EQ(band.placed().size(), 6u * 2u);
  expectIntact(band);
  const auto [first, end] = band.takeChangedRows();
  EXPECT_EQ(first, kTop);
  EXPECT_EQ(end, kTop + 7 + 6);
  EXPECT_EQ(texelAt(band, 0, kTop - 1), 0xEE) << "the atlas above stays";
  const std::vector<unsigned char> wide = coverageOf(99, kWidth, 1);
  EXPECT_FALSE(band.place(99, kWidth, 1, wide.data())) << "no room for its padding";
}

TEST(GlyphBandTest, GrowsUpToItsLimitKeepingItsTexels) {
  GlyphBand band = bandWithBase(8, 30);
  const std::vector<unsigned char> coverage = coverageOf(7, 5, 5);
  ASSERT_TRUE(band.place(7, 5, 5, coverage.data()));
  EXPECT_TRUE(band.grow(16));
  EXPECT_EQ(band.rows(), 16);
  EXPECT_EQ(band.texels().size(), static_cast<std::size_t>(kWidth * (kTop + 16)));
  EXPECT_TRUE(band.grow(64));
  EXPECT_EQ(band.rows(), 30) << "never over the limit";
  EXPECT_FALSE(band.grow(64)) << "at its limit";
  expectIntact(band);
  EXPECT_EQ(texelAt(band, 0, kTop - 1), 0xEE);
}

TEST(GlyphBandTest, EvictionKeepsTheGlyphsInUseWithTheirTexelsAndMakesRoom) {
  GlyphBand band = bandWithBase(24, 24);
  std::vector<GlyphBand::Key> placed;
  // Glyphs of mixed heights until the band is full.
  for (GlyphBand::Key key = 1;; ++key) {
    const int height = 3 + static_cast<int>(key % 5);
    const std::vector<unsigned char> coverage = coverageOf(key, 7, height);
    if (!band.place(key, 7, height, coverage.data())) {
      break;
    }
    placed.push_back(key);
  }
  ASSERT_GT(placed.size(), 10u);
  band.takeChangedRows();
  const auto inUse = [](GlyphBand::Key key) { return key % 3 == 0; };
  const std::vector<GlyphBand::Key> evicted = band.evict(inUse);

  std::set<GlyphBand::Key> kept;
  for (const GlyphBand::Placed& glyph : band.placed()) {
    kept.insert(glyph.key);
  }
  for (GlyphBand::Key key : placed) {
    EXPECT_EQ(kept.count(key), inUse(key) ? 1u : 0u) << "key " << key;
    EXPECT_EQ(std::count(evicted.begin(), evicted.end(), key), inUse(key) ? 0 : 1) << "key " << key;
  }
  expectIntact(band);
  const auto [first, end] = band.takeChangedRows();
  EXPECT_EQ(first, kTop);
  EXPECT_EQ(end, band.height()) << "the whole band is uploaded again";
  EXPECT_EQ(texelAt(band, 0, kTop - 1), 0xEE);
  // Room again for as many as were let go.
  for (GlyphBand::Key key = 100; key < 100 + evicted.size(); ++key) {
    const std::vector<unsigned char> coverage = coverageOf(key, 7, 3);
    EXPECT_TRUE(band.place(key, 7, 3, coverage.data())) << "key " << key;
  }
  expectIntact(band);
}

/// Glyphs of `count` keys from `first`, `width` x `height`, with their coverage kept alive by `store`.
std::vector<GlyphBand::Glyph> glyphsOf(GlyphBand::Key first, int count, int width, int height,
                                       std::vector<std::vector<unsigned char>>& store) {
  std::vector<GlyphBand::Glyph> glyphs;
  for (GlyphBand::Key key = first; key < first + static_cast<GlyphBand::Key>(count); ++key) {
    store.push_back(coverageOf(key, width, height));
    glyphs.push_back({key, width, height, store.back().data()});
  }
  return glyphs;
}

std::set<GlyphBand::Key> keysPlaced(const GlyphBand& band) {
  std::set<GlyphBand::Key> keys;
  for (const GlyphBand::Placed& glyph : band.placed()) {
    keys.insert(glyph.key);
  }
  return keys;
}

/// A band of `rows` (at most `maxRows`) holding glyphs 1..`held` of 9 x 6, of which those up to `inUse` were
/// drawn in the last frame; then a frame asks for `asked` new glyphs of `askedHeight` rows.
struct FillCase {
  const char* name;
  int rows;
  int maxRows;
  int held;
  int inUse;
  int asked;
  int askedHeight;
  bool grows;
  bool repacks;
  /// How many of the glyphs in use and asked for find no room.
  std::size_t lost;
};

class GlyphBandFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(GlyphBandFillTest, PlacesWhatAFrameAsksForGrowingAndPackingAtMostOnce) {
  const FillCase& c = GetParam();
  GlyphBand band = bandWithBase(c.rows, c.maxRows);
  std::vector<std::vector<unsigned char>> store;
  for (const GlyphBand::Glyph& glyph : glyphsOf(1, c.held, 9, 6, store)) {
    ASSERT_TRUE(band.place(glyph.key, glyph.width, glyph.height, glyph.coverage));
  }
  band.takeChangedRows();
  const auto inUse = [&](GlyphBand::Key key) { return key <= static_cast<GlyphBand::Key>(c.inUse); };
  const GlyphBand::Filled filled = band.fill(glyphsOf(100, c.asked, 9, c.askedHeight, store), inUse);

  EXPECT_EQ(filled.grew, c.grows);
  EXPECT_EQ(filled.repacked, c.repacks);
  EXPECT_EQ(filled.lost.size(), c.lost);
  EXPECT_LE(band.rows(), c.maxRows);
  const std::set<GlyphBand::Key> placed = keysPlaced(band);
  for (GlyphBand::Key key = 1; key <= static_cast<GlyphBand::Key>(c.held); ++key) {
    const bool lost = std::count(filled.lost.begin(), filled.lost.end(), key) > 0;
    if (inUse(key) && !lost) {
      EXPECT_EQ(placed.count(key), 1u) << "key " << key << " is in use";
    }
    if (!c.repacks) {
      EXPECT_EQ(placed.count(key), 1u) << "key " << key << " stays while there is room";
    }
    EXPECT_NE(placed.count(key) > 0, std::count(filled.evicted.begin(), filled.evicted.end(), key) > 0)
        << "key " << key << " is either held or let go";
  }
  for (GlyphBand::Key key = 100; key < 100 + static_cast<GlyphBand::Key>(c.asked); ++key) {
    const bool lost = std::count(filled.lost.begin(), filled.lost.end(), key) > 0;
    EXPECT_NE(placed.count(key) > 0, lost) << "key " << key;
  }
  expectIntact(band);
  const auto [first, end] = band.takeChangedRows();
  if (c.repacks) {
    EXPECT_EQ(first, kTop) << "packed again: the whole band is uploaded";
    EXPECT_EQ(end, band.height());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphBandFillTest,
    ::testing::Values(
        // Six glyphs of 9 x 6 to a shelf of seven rows.
        FillCase{"IntoFreeRoom", 28, 28, 6, 6, 6, 6, false, false, 0},
        FillCase{"PacksOutWhatIsNotInUse", 28, 28, 24, 6, 12, 6, false, true, 0},
        FillCase{"GrowsForWhatIsInUseAndAsked", 28, 200, 24, 24, 30, 6, true, true, 0},
        FillCase{"GrowsForTallGlyphs", 14, 200, 12, 12, 6, 40, true, true, 0},
        // At its limit, the glyphs on screen keep their room and the new ones fill what is left; the rest waits.
        FillCase{"AtItsLimitHoldsWhatFits", 28, 42, 24, 24, 24, 6, true, true, 12},
        FillCase{"AtItsLimitHoldsWhatFitsOfTallGlyphs", 28, 60, 24, 24, 12, 20, true, true, 6}),
    [](const ::testing::TestParamInfo<FillCase>& param) { return param.param.name; });

TEST(GlyphBandTest, GlyphsThatFittedTogetherFitAgainWhicheverOfThemItStillHolds) {
  // Six glyphs to a shelf: a shelf of tall ones and one of short ones fill the band at its limit.
  constexpr int kTall = 10;
  constexpr int kShort = 5;
  constexpr int kRows = (kTall + 1) + (kShort + 1);
  GlyphBand band = bandWithBase(kRows, kRows);
  std::vector<std::vector<unsigned char>> store;
  std::vector<GlyphBand::Glyph> screen = glyphsOf(1, 6, 9, kTall, store);
  for (const GlyphBand::Glyph& glyph : glyphsOf(11, 6, 9, kShort, store)) {
    screen.push_back(glyph);
  }
  const auto none = [](GlyphBand::Key) { return false; };
  ASSERT_TRUE(band.fill(screen, none).lost.empty()) << "the screen fits at first";
  // Scrolled by half a screen: half of it stays in use beside as many glyphs of either height new to the band.
  const auto firstHalf = [](GlyphBand::Key key) { return key <= 3 || (key >= 11 && key <= 13); };
  std::vector<GlyphBand::Glyph> next = glyphsOf(21, 3, 9, kTall, store);
  for (const GlyphBand::Glyph& glyph : glyphsOf(31, 3, 9, kShort, store)) {
    next.push_back(glyph);
  }
  EXPECT_TRUE(band.fill(next, firstHalf).lost.empty()) << "half a screen of each fits";
  // And back: the half still held is in use, the other half is asked for again.
  std::vector<GlyphBand::Glyph> secondHalf;
  std::copy_if(screen.begin(), screen.end(), std::back_inserter(secondHalf),
               [&](const GlyphBand::Glyph& glyph) { return !firstHalf(glyph.key); });
  EXPECT_TRUE(band.fill(secondHalf, firstHalf).lost.empty()) << "the screen fits again";
  const std::set<GlyphBand::Key> held = keysPlaced(band);
  for (const GlyphBand::Glyph& glyph : screen) {
    EXPECT_EQ(held.count(glyph.key), 1u) << "key " << glyph.key;
  }
  expectIntact(band);
}

TEST(GlyphBandTest, EachTexelOfAGlyphTellsWhichGlyphItIs) {
  GlyphBand band = bandWithBase(40, 40);
  std::vector<std::vector<unsigned char>> store;
  for (int height : {5, 9, 3, 7}) {
    for (const GlyphBand::Glyph& glyph : glyphsOf(static_cast<GlyphBand::Key>(height * 10), 4, 6 + height, height,
                                                  store)) {
      ASSERT_TRUE(band.place(glyph.key, glyph.width, glyph.height, glyph.coverage));
    }
  }
  for (const GlyphBand::Placed& glyph : band.placed()) {
    const TexelRect& r = glyph.rect;
    // Its corners, as texture coordinates name them, and a texel inside.
    for (const auto& [x, y] : {std::pair(r.x, r.y), std::pair(r.x + r.width, r.y), std::pair(r.x, r.y + r.height),
                               std::pair(r.x + r.width, r.y + r.height), std::pair(r.x + 1, r.y + 1)}) {
      EXPECT_EQ(band.keyAt(x, y), glyph.key) << "key " << glyph.key << " at " << x << ", " << y;
    }
  }
  EXPECT_EQ(band.keyAt(kWidth - 1, band.height() - 1), std::nullopt) << "free room";
  EXPECT_EQ(band.keyAt(0, kTop - 1), std::nullopt) << "above the band";
}

} // namespace
} // namespace zarn
