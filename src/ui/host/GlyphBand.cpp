#include "ui/host/GlyphBand.h"

#include <algorithm>
#include <cstring>

namespace zarn {
namespace {

/// Clear texels right of and below each glyph.
constexpr int kPadding = 1;

} // namespace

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
  shelfX_ = 0;
  shelfY_ = 0;
  shelfHeight_ = 0;
  changedFirst_ = changedEnd_ = 0;
}

float GlyphBand::filled() const {
  return rows_ == 0 ? 1.0f : static_cast<float>(shelfY_ + shelfHeight_) / static_cast<float>(rows_);
}

std::optional<TexelRect> GlyphBand::spotFor(int width, int height) {
  const int paddedWidth = width + kPadding;
  const int paddedHeight = height + kPadding;
  if (paddedWidth > width_) {
    return std::nullopt;
  }
  int x = shelfX_;
  int y = shelfY_;
  int shelfHeight = shelfHeight_;
  if (x + paddedWidth > width_) {
    x = 0;
    y += shelfHeight;
    shelfHeight = 0;
  }
  if (y + std::max(shelfHeight, paddedHeight) > rows_) {
    return std::nullopt;
  }
  shelfX_ = x + paddedWidth;
  shelfY_ = y;
  shelfHeight_ = std::max(shelfHeight, paddedHeight);
  return TexelRect{x, top_ + y, width, height};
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

std::vector<GlyphBand::Key> GlyphBand::evict(const std::function<bool(Key)>& keep) {
  std::vector<Key> evicted;
  std::vector<Placed> kept;
  for (const Placed& glyph : placed_) {
    if (keep(glyph.key)) {
      kept.push_back(glyph);
    } else {
      evicted.push_back(glyph.key);
    }
  }
  // Tallest first, so that each shelf holds glyphs of about its own height.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Placed& a, const Placed& b) { return a.rect.height > b.rect.height; });
  std::vector<unsigned char> packed;
  packed.reserve(texels_.capacity());
  packed.assign(texels_.begin(), texels_.begin() + static_cast<std::ptrdiff_t>(width_) * top_);
  packed.resize(texels_.size(), 0);
  shelfX_ = 0;
  shelfY_ = 0;
  shelfHeight_ = 0;
  placed_.clear();
  for (const Placed& glyph : kept) {
    // Packed in another order, shelves may take more rows than before; what no longer fits goes too.
    const std::optional<TexelRect> spot = spotFor(glyph.rect.width, glyph.rect.height);
    if (!spot) {
      evicted.push_back(glyph.key);
      continue;
    }
    copyInto(packed, *spot,
             texels_.data() + static_cast<std::size_t>(glyph.rect.y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(glyph.rect.x),
             width_);
    placed_.push_back({glyph.key, *spot});
  }
  texels_ = std::move(packed);
  noteChanged(top_, top_ + rows_);
  return evicted;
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
