#include "ui/host/GlyphBand.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
} // namespace zarn
