#include "ui/host/GlyphBand.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_set>

namespace zarn {
namespace {

/// Clear texels right of and below each glyph.
constexpr int kPadding = 1;
/// A band that grows takes this share of what it needs on top, so that the next few new glyphs fit without
/// packing again.
constexpr int kSparePercent = 50;

bool taller(int a, int b) { return a > b; }

} // namespace

std::optional<std::pair<int, int>> GlyphBand::nextSpot(Shelf& shelf, int width, int height, int bandWidth,
                                                       int rows) {
  const int paddedWidth = width + kPadding;
  const int paddedHeight = height + kPadding;
  if (paddedWidth > bandWidth) {
    return std::nullopt;
  }
  Shelf next = shelf;
  if (next.x + paddedWidth > bandWidth) {
    next = {0, next.y + next.height, 0};
  }
  if (next.y + std::max(next.height, paddedHeight) > rows) {
    return std::nullopt;
  }
  const std::pair<int, int> spot(next.x, next.y);
  shelf = {next.x + paddedWidth, next.y, std::max(next.height, paddedHeight)};
  return spot;
}

void GlyphBand::reset(const unsigned char* texels, int width, int top, int rows, int maxRows) {
  width_ = width;
  top_ = top;
  rows_ = std::max(rows, 0);
  maxRows_ = std::max(maxRows, rows_);
  // Room for the largest band from the start, so that growing never moves the texels; pages that are never
  // written take no memory.
  texels_.clear();
  texels_.shrink_to_fit();
  texels_.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(top + maxRows_));
  texels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(top + rows_), 0);
  if (texels && top > 0) {
    std::memcpy(texels_.data(), texels, static_cast<std::size_t>(width) * static_cast<std::size_t>(top));
  }
  placed_.clear();
  shelf_ = {};
  changedFirst_ = changedEnd_ = 0;
}

std::optional<TexelRect> GlyphBand::spotFor(int width, int height) {
  const std::optional<std::pair<int, int>> spot = nextSpot(shelf_, width, height, width_, rows_);
  if (!spot) {
    return std::nullopt;
  }
  return TexelRect{spot->first, top_ + spot->second, width, height};
}

void GlyphBand::copyInto(std::vector<unsigned char>& to, const TexelRect& rect, const unsigned char* from,
                         int stride) {
  for (int row = 0; row < rect.height; ++row) {
    std::memcpy(to.data() + static_cast<std::size_t>(rect.y + row) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(rect.x),
                from + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride),
                static_cast<std::size_t>(rect.width));
  }
}

std::optional<TexelRect> GlyphBand::place(Key key, int width, int height, const unsigned char* coverage) {
  const std::optional<TexelRect> spot = spotFor(width, height);
  if (!spot) {
    return std::nullopt;
  }
  copyInto(texels_, *spot, coverage, width);
  placed_.push_back({key, *spot});
  noteChanged(spot->y, spot->y + height);
  return spot;
}

bool GlyphBand::grow(int rows) {
  const int grown = std::min(rows, maxRows_);
  if (grown <= rows_) {
    return false;
  }
  rows_ = grown;
  texels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(top_ + rows_), 0);
  return true;
}

std::vector<GlyphBand::Key> GlyphBand::packAgain(const std::function<bool(Key)>& keep, const std::vector<Glyph>& more,
                                                  PackOrder order, std::vector<Key>& unplaced) {
  std::vector<Key> evicted;
  std::vector<Packing> glyphs;
  for (const Placed& glyph : placed_) {
    if (!keep(glyph.key)) {
      evicted.push_back(glyph.key);
      continue;
    }
    const std::size_t first = static_cast<std::size_t>(glyph.rect.y) * static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(glyph.rect.x);
    glyphs.push_back({{glyph.key, glyph.rect.width, glyph.rect.height, texels_.data() + first}, width_, true});
  }
  for (const Glyph& glyph : more) {
    glyphs.push_back({glyph, glyph.width, false});
  }
  // Tallest first, so that each shelf holds glyphs of about its own height. As one, they are packed as a band
  // filled afresh with them holds them: glyphs that once fitted together fit again, whichever of them it still held.
  std::stable_sort(glyphs.begin(), glyphs.end(), [order](const Packing& a, const Packing& b) {
    if (order == PackOrder::HeldFirst && a.held != b.held) {
      return a.held;
    }
    return taller(a.glyph.height, b.glyph.height);
  });
  std::vector<unsigned char> packed;
  packed.reserve(texels_.capacity());
  packed.assign(texels_.begin(), texels_.begin() + static_cast<std::ptrdiff_t>(width_) * top_);
  packed.resize(texels_.size(), 0);
  shelf_ = {};
  placed_.clear();
  for (const Packing& packing : glyphs) {
    const Glyph& glyph = packing.glyph;
    const std::optional<TexelRect> spot = spotFor(glyph.width, glyph.height);
    if (!spot) {
      (packing.held ? evicted : unplaced).push_back(glyph.key);
      continue;
    }
    copyInto(packed, *spot, glyph.coverage, packing.stride);
    placed_.push_back({glyph.key, *spot});
  }
  texels_ = std::move(packed);
  noteChanged(top_, top_ + rows_);
  return evicted;
}

std::vector<GlyphBand::Key> GlyphBand::evict(const std::function<bool(Key)>& keep) {
  std::vector<Key> none;
  return packAgain(keep, {}, PackOrder::HeldFirst, none);
}

int GlyphBand::rowsToPack(const std::function<bool(Key)>& keep, const std::vector<Glyph>& more) const {
  // In the order `packAgain` places them.
  std::vector<std::pair<int, int>> sizes;
  for (const Placed& glyph : placed_) {
    if (keep(glyph.key)) {
      sizes.emplace_back(glyph.rect.width, glyph.rect.height);
    }
  }
  for (const Glyph& glyph : more) {
    sizes.emplace_back(glyph.width, glyph.height);
  }
  std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return taller(a.second, b.second); });
  Shelf shelf;
  constexpr int kUnbounded = std::numeric_limits<int>::max() / 2;
  for (const auto& [width, height] : sizes) {
    nextSpot(shelf, width, height, width_, kUnbounded);
  }
  return shelf.y + shelf.height;
}

GlyphBand::Filled GlyphBand::fill(std::vector<Glyph> glyphs, const std::function<bool(Key)>& inUse) {
  Filled filled;
  // Tallest first: shelves then hold glyphs of about their own height, and the largest text gets room first.
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const Glyph& a, const Glyph& b) { return taller(a.height, b.height); });
  // 1. Into the free room.
  std::vector<Glyph> left;
  for (const Glyph& glyph : glyphs) {
    if (!place(glyph.key, glyph.width, glyph.height, glyph.coverage)) {
      left.push_back(glyph);
    }
  }
  if (left.empty()) {
    return filled;
  }
  // 2. Room for all that is in use and all that is asked for, grown if the band is too small, packed once with
  // the rest.
  std::unordered_set<Key> asked;
  for (const Glyph& glyph : glyphs) {
    asked.insert(glyph.key);
  }
  const auto keep = [&](Key key) { return asked.count(key) > 0 || inUse(key); };
  const int needed = rowsToPack(keep, left);
  if (needed > rows_) {
    filled.grew = grow(needed + needed * kSparePercent / 100);
  }
  filled.repacked = true;
  // When not all fit even so, the glyphs on screen keep their room and the new ones get what is left, so that no
  // character in sight turns blank.
  const PackOrder order = needed <= rows_ ? PackOrder::AsOne : PackOrder::HeldFirst;
  std::vector<Key> unplaced;
  filled.evicted = packAgain(keep, left, order, unplaced);
  std::copy_if(filled.evicted.begin(), filled.evicted.end(), std::back_inserter(filled.lost), keep);
  filled.lost.insert(filled.lost.end(), unplaced.begin(), unplaced.end());
  return filled;
}

std::optional<GlyphBand::Key> GlyphBand::keyAt(int x, int y) const {
  // Glyphs are placed shelf by shelf from the top, each shelf's at its top row and from left to right: only the
  // last glyph starting at or left of `x` on the last shelf starting at or above `y` can hold it.
  const auto shelfEnd = std::upper_bound(placed_.begin(), placed_.end(), y,
                                         [](int row, const Placed& glyph) { return row < glyph.rect.y; });
  if (shelfEnd == placed_.begin()) {
    return std::nullopt;
  }
  const auto shelfBegin = std::lower_bound(placed_.begin(), shelfEnd, std::prev(shelfEnd)->rect.y,
                                           [](const Placed& glyph, int row) { return glyph.rect.y < row; });
  const auto after = std::upper_bound(shelfBegin, shelfEnd, x,
                                      [](int column, const Placed& glyph) { return column < glyph.rect.x; });
  if (after == shelfBegin) {
    return std::nullopt;
  }
  const Placed& glyph = *std::prev(after);
  if (x > glyph.rect.x + glyph.rect.width || y > glyph.rect.y + glyph.rect.height) {
    return std::nullopt;
  }
  return glyph.key;
}

void GlyphBand::noteChanged(int first, int end) {
  if (changedFirst_ == changedEnd_) {
    changedFirst_ = first;
    changedEnd_ = end;
    return;
  }
  changedFirst_ = std::min(changedFirst_, first);
  changedEnd_ = std::max(changedEnd_, end);
}

std::pair<int, int> GlyphBand::takeChangedRows() {
  const std::pair<int, int> rows(changedFirst_, changedEnd_);
  changedFirst_ = changedEnd_ = 0;
  return rows;
}

} // namespace zarn
