#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zarn {

/// A rectangle of texels in the font texture, `y` counted from the texture's top.
struct TexelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// The rows of the font texture below Dear ImGui's own packing, where glyphs drawn on demand go. The whole
/// texture's texels are kept here (one coverage byte each), so that a texture that grows is made again from them
/// instead of being read back from the renderer, and only the rows that changed are uploaded otherwise. Glyphs are
/// packed shelf by shelf; a full band grows to what the glyphs in use and the new ones need and is packed again,
/// once, with only those.
class GlyphBand {
public:
  /// Who a rectangle belongs to; the band only hands it back.
  using Key = std::uint32_t;
  struct Placed {
    Key key = 0;
    TexelRect rect;
  };
  /// A glyph to place: `width` x `height` coverage bytes.
  struct Glyph {
    Key key = 0;
    int width = 0;
    int height = 0;
    const unsigned char* coverage = nullptr;
  };
  /// What `fill` did.
  struct Filled {
    /// Glyphs let go, wherever they stood (those no longer in use, and any that no room could hold).
    std::vector<Key> evicted;
    /// Of the glyphs in use and those asked for, the ones the band holds no room for even at its largest.
    std::vector<Key> lost;
    bool grew = false;
    bool repacked = false;
  };

  /// Starts over below `top` rows of `texels` (`width` bytes a row), with a clear band of `rows` rows that may grow
  /// to `maxRows`.
  void reset(const unsigned char* texels, int width, int top, int rows, int maxRows);

  int width() const { return width_; }
  /// The first row of the band.
  int top() const { return top_; }
  int rows() const { return rows_; }
  int maxRows() const { return maxRows_; }
  /// Rows of the whole texture.
  int height() const { return top_ + rows_; }
  /// Every texel of the texture, row by row.
  const std::vector<unsigned char>& texels() const { return texels_; }
  const std::vector<Placed>& placed() const { return placed_; }

  /// Copies `coverage` (`width` x `height` bytes) into a free spot, leaving a clear texel to its right and below
  /// so that filtering never reaches a neighbour; none when the band has no room left.
  std::optional<TexelRect> place(Key key, int width, int height, const unsigned char* coverage);
  /// Places `glyphs`, tallest first. When the free room does not hold them all, the band grows to what they and the
  /// glyphs `inUse` names take packed together, with room to spare (never over its limit), and is packed again once
  /// with only those, as a fresh band would hold them (those it holds first when not all fit); the others are let
  /// go.
  Filled fill(std::vector<Glyph> glyphs, const std::function<bool(Key)>& inUse);
  /// The glyph whose rectangle (its right and bottom edges included) holds texel `x`, `y`; none elsewhere.
  std::optional<Key> keyAt(int x, int y) const;
  /// Makes the band at least `rows` rows (never over its limit) and clear below what it held; false when it
  /// cannot grow.
  bool grow(int rows);
  /// Packs the glyphs that `keep` names again from the band's first row, texels and all, and lets the others go;
  /// returns the keys let go. `placed()` tells where the kept ones are now.
  std::vector<Key> evict(const std::function<bool(Key)>& keep);
  /// The rows written since the last call, as [first, end) of the texture; first == end when none.
  std::pair<int, int> takeChangedRows();

private:
  /// The shelf being filled, in band rows.
  struct Shelf {
    int x = 0;
    int y = 0;
    int height = 0;
  };

  /// The spot (x, y in band rows) for a `width` x `height` glyph on `shelf` or the next one in a band `bandWidth`
  /// wide and `rows` tall, moving the shelf past it; none when it does not fit.
  static std::optional<std::pair<int, int>> nextSpot(Shelf& shelf, int width, int height, int bandWidth, int rows);
  std::optional<TexelRect> spotFor(int width, int height);
  /// A glyph to pack again, its coverage rows `stride` bytes apart; `held` when the band holds it already.
  struct Packing {
    Glyph glyph;
    int stride = 0;
    bool held = false;
  };

  /// How glyphs packed again are ordered: all as one, or those the band holds before the new ones.
  enum class PackOrder { AsOne, HeldFirst };

  /// The rows that the glyphs `keep` names and `more` take when packed again as one from the first row.
  int rowsToPack(const std::function<bool(Key)>& keep, const std::vector<Glyph>& more) const;
  /// Packs the glyphs that `keep` names and `more` again from the band's first row in `order`, texels and all, and
  /// lets the others go; returns the keys let go, and puts those of `more` that found no room into `unplaced`.
  std::vector<Key> packAgain(const std::function<bool(Key)>& keep, const std::vector<Glyph>& more, PackOrder order,
                             std::vector<Key>& unplaced);
  void copyInto(std::vector<unsigned char>& to, const TexelRect& rect, const unsigned char* from, int stride);
  void noteChanged(int first, int end);

  std::vector<unsigned char> texels_;
  std::vector<Placed> placed_;
  int width_ = 0;
  int top_ = 0;
  int rows_ = 0;
  int maxRows_ = 0;
  Shelf shelf_;
  int changedFirst_ = 0;
  int changedEnd_ = 0;
};

} // namespace zarn
