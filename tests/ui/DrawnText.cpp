/*
 * Reads text back from the last frame's Dear ImGui draw data. Every visible, non-placeholder glyph
 * of the loaded fonts is keyed by its atlas area. Each vertex buffer is then scanned for
 * one-colour quads whose texture corners match a key. Consecutive glyphs with the same colour and
 * line top, whose x does not go back, are joined into one line of text with its bounds. The find
 * functions compare lines against the wanted text with its spaces removed. drawnStandIns counts
 * drawn placeholder and fallback glyphs.
 */
#include "DrawnText.h"

#include "ui/host/GlyphPlaceholder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace zarn::test {
namespace {

/// A glyph is known by where its picture lies in the atlas.
using AtlasArea = std::tuple<float, float, float, float>;

// One glyph's codepoint and its offset below the line's top.
struct Glyph {
  unsigned int codepoint;
  /// Offset of the glyph's top below the line's top.
  float top;
};

// emplace keeps the first glyph when two fonts share an atlas area. Invisible glyphs such as the
// space are left out, so read-back text never contains spaces.
std::map<AtlasArea, Glyph> glyphsByArea() {
  std::map<AtlasArea, Glyph> glyphs;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible && !theme::isPlaceholder(glyph)) {
        glyphs.emplace(AtlasArea{glyph.U0, glyph.V0, glyph.U1, glyph.V1}, Glyph{glyph.Codepoint, glyph.Y0});
      }
    }
  }
  return glyphs;
}

/// The glyph whose quad starts at vertex `i`: four vertices of one colour, corners in the order Dear ImGui
/// writes a character (top-left, top-right, bottom-right, bottom-left).
const Glyph* glyphAt(const ImVector<ImDrawVert>& vertices, int i, const std::map<AtlasArea, Glyph>& glyphs) {
  // A quad needs vertices i to i+3 within the buffer.
  if (i + 3 >= vertices.Size) {
    return nullptr;
  }
  const ImDrawVert* v = &vertices[i];
  const ImVec2 a = v[0].uv;
  const ImVec2 c = v[2].uv;
  // v[1] must share c's x and a's y, and v[3] must share a's x and c's y. Only then do the four
  // corners form an axis-aligned rectangle in the atlas.
  const bool quad = v[1].uv.x == c.x && v[1].uv.y == a.y && v[3].uv.x == a.x && v[3].uv.y == c.y;
  const bool oneColour = v[1].col == v[0].col && v[2].col == v[0].col && v[3].col == v[0].col;
  if (!quad || !oneColour) {
    return nullptr;
  }
  // The atlas area is looked up by exact float equality.
  const auto found = glyphs.find(AtlasArea{a.x, a.y, c.x, c.y});
  return found == glyphs.end() ? nullptr : &found->second;
}

// Read-back text has no spaces, so the wanted text drops them too: "Open downloads folder" becomes
// "Opendownloadsfolder".
std::string withoutSpaces(std::string_view text) {
  std::string kept(text);
  kept.erase(std::remove(kept.begin(), kept.end(), ' '), kept.end());
  return kept;
}

enum class Match { Whole, Within };

// Returns the bounds of the first matching line in draw order. A missing colour matches lines of
// any colour.
std::optional<ImRect> findLine(std::string_view text, std::optional<ImU32> colour, Match match) {
  const std::string wanted = withoutSpaces(text);
  for (const DrawnText& line : drawnTexts()) {
    const bool matches = match == Match::Whole ? line.text == wanted : line.text.find(wanted) != std::string::npos;
    if (matches && (!colour || line.colour == *colour)) {
      return line.bounds;
    }
  }
  return std::nullopt;
}

} // namespace

std::vector<DrawnText> drawnTexts() {
  const std::map<AtlasArea, Glyph> glyphs = glyphsByArea();
  std::vector<DrawnText> lines;
  const ImDrawData* data = ImGui::GetDrawData();
  // A null draw data, meaning no frame was drawn, gives no lines.
  for (int n = 0; data && n < data->CmdListsCount; ++n) {
    const ImVector<ImDrawVert>& vertices = data->CmdLists[n]->VtxBuffer;
    bool inLine = false;
    float lineTop = 0.0f;
    float lastLeft = 0.0f;
    for (int i = 0; i < vertices.Size;) {
      const Glyph* glyph = glyphAt(vertices, i, glyphs);
      // A vertex that starts no glyph ends the current line. The scan moves on by one vertex, so a
      // quad starting at any index is still found.
      if (!glyph) {
        inLine = false;
        ++i;
        continue;
      }
      const ImDrawVert& topLeft = vertices[i];
      // The line top is the quad's top less the glyph's own offset. A quad at y 110 with offset 4
      // gives 106, so glyphs of different heights on one row share a top.
      const float top = topLeft.pos.y - glyph->top;
      // The line continues only with the same colour, a top within half a pixel, and an x that
      // does not go back. Wrapped text that returns to the left therefore starts a new line.
      const bool continues = inLine && lines.back().colour == topLeft.col && std::abs(top - lineTop) < 0.5f &&
                             topLeft.pos.x >= lastLeft;
      if (!continues) {
        // The bounds start as the single top-left point and grow with each glyph.
        lines.push_back({{}, topLeft.col, ImRect(topLeft.pos, topLeft.pos)});
      }
      char utf8[5] = {};
      lines.back().text += ImTextCharToUtf8(utf8, glyph->codepoint);
      lines.back().bounds.Add(topLeft.pos);
      // Vertex i+2 is the quad's bottom-right corner.
      lines.back().bounds.Add(vertices[i + 2].pos);
      inLine = true;
      lineTop = top;
      lastLeft = topLeft.pos.x;
      // Skips past the quad's four vertices.
      i += 4;
    }
  }
  return lines;
}

std::optional<ImRect> findText(std::string_view text, std::optional<ImU32> colour) {
  return findLine(text, colour, Match::Whole);
}

std::optional<ImRect> findTextContaining(std::string_view text, std::optional<ImU32> colour) {
  return findLine(text, colour, Match::Within);
}

// The UTF-8 text of count consecutive codepoints starting at first. A count of 0 gives an empty
// string.
std::string ideographs(unsigned int first, unsigned int count) {
  std::string text;
  for (unsigned int c = first; c < first + count; ++c) {
    char utf8[5] = {};
    ImTextCharToUtf8(utf8, c);
    text += utf8;
  }
  return text;
}

StandIns drawnStandIns() {
  StandIns found;
  int placeholderCorners = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int n = 0; data && n < data->CmdListsCount; ++n) {
    for (const ImDrawVert& vertex : data->CmdLists[n]->VtxBuffer) {
      // All four corners of a placeholder are alike; one corner of any other glyph is its top left.
      placeholderCorners += theme::placeholderAt(vertex.uv).has_value();
      for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        const ImFontGlyph* fallback = font->FallbackGlyph;
        // Counts each vertex whose texture point is a font's fallback glyph's top-left corner, so
        // each drawn fallback glyph adds one.
        found.fallbacks += fallback && vertex.uv.x == fallback->U0 && vertex.uv.y == fallback->V0;
      }
    }
  }
  // Each placeholder adds four corners, so the count is divided by 4.
  found.placeholders = placeholderCorners / 4;
  return found;
}

} // namespace zarn::test
