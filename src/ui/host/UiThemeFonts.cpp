#include "ui/host/UiTheme.h"

#include "ui/host/UiThemeState.h"

#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace zarn {
namespace {

/// Every design size the screens draw text in.
constexpr float kFontSizes[] = {11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 15.0f,
                                16.0f, 16.5f, 17.0f, 18.0f, 20.0f, 22.0f, 24.0f, 28.0f};
constexpr float kDefaultFontSize = 14.0f;

/// Scripts beyond Latin-1 that names, paths and messages commonly carry.
constexpr ImWchar kExtraGlyphRanges[] = {
    0x0100, 0x024F, // Latin Extended-A and -B
    0x0370, 0x03FF, // Greek and Coptic
    0x1E00, 0x1EFF, // Latin Extended Additional
    0x2000, 0x206F, // General Punctuation (dashes, ellipsis, quotes)
    0x20A0, 0x20CF, // Currency symbols
    0x2190, 0x21FF, // Arrows
    0,
};

std::vector<unsigned char> readFontFile(const std::string& path) {
  if (path.empty()) {
    return {};
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Dear ImGui asserts on a file that is no font, so the file is checked before it is handed over.
  stbtt_fontinfo info;
  const int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) {
    return {};
  }
  return bytes;
}

void buildGlyphRanges(theme::ThemeState& s, ImFontAtlas& atlas) {
  if (!s.glyphRanges.empty()) {
    return;
  }
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(atlas.GetGlyphRangesCyrillic()); // Latin-1 and Cyrillic
  builder.AddRanges(kExtraGlyphRanges);
  builder.BuildRanges(&s.glyphRanges);
}

} // namespace

namespace theme {

void buildFonts() {
  ThemeState& s = state();
  if (!ImGui::GetCurrentContext()) {
    return;
  }
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas& atlas = *io.Fonts;
  atlas.Clear();
  s.fonts.clear();
  if (s.fontFile.empty() && s.integration) {
    s.fontFile = readFontFile(s.integration->fontPath);
  }
  buildGlyphRanges(s, atlas);
  for (float size : kFontSizes) {
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.SizePixels = std::round(size * s.scale * 2.0f) / 2.0f;
    ImFont* font = nullptr;
    if (!s.fontFile.empty()) {
      // The atlas reads the shared file bytes; they live in the theme for as long as the fonts do.
      config.FontDataOwnedByAtlas = false;
      font = atlas.AddFontFromMemoryTTF(s.fontFile.data(), static_cast<int>(s.fontFile.size()), config.SizePixels,
                                        &config, s.glyphRanges.Data);
    } else {
      font = atlas.AddFontDefault(&config);
    }
    s.fonts.push_back(font);
  }
  io.FontDefault = uiThemeFont(kDefaultFontSize);
  atlas.Build();
  if (s.integration && s.integration->uploadFontAtlas) {
    s.integration->uploadFontAtlas();
  }
}

} // namespace theme

ImFont* uiThemeFont(float size) {
  const theme::ThemeState& s = theme::state();
  size_t best = 0;
  for (size_t i = 1; i < std::size(kFontSizes) && i < s.fonts.size(); ++i) {
    if (std::fabs(kFontSizes[i] - size) < std::fabs(kFontSizes[best] - size)) {
      best = i;
    }
  }
  if (s.fonts.empty()) {
    return ImGui::GetFont();
  }
  return s.fonts[best];
}

} // namespace zarn
