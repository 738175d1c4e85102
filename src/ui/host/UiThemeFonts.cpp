#include "ui/host/UiTheme.h"

#include "ui/host/UiThemeState.h"

#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <span>

namespace zarn {
namespace {

/// Every design size the screens draw text in.
constexpr float kFontSizes[] = {11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f,
                                15.0f, 16.0f, 16.5f, 17.0f, 20.0f, 22.0f, 28.0f};
/// When the atlas cannot hold every size: one size for each group of near ones, the screens getting the nearest.
constexpr float kFewerFontSizes[] = {11.0f, 12.5f, 14.0f, 16.5f, 20.0f, 28.0f};
constexpr float kOneFontSize[] = {14.0f};
constexpr float kDefaultFontSize = 14.0f;
/// Below this scale glyphs are rasterised at twice the horizontal resolution, so that small text placed between
/// pixels stays sharp; larger glyphs do not need it.
constexpr float kOversampleBelowScale = 2.0f;

/// One way to build the atlas; the first that fits the renderer's largest texture is used.
struct AtlasPlan {
  std::span<const float> sizes;
  int oversample;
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

ImFont* addSize(theme::ThemeState& s, ImFontAtlas& atlas, float pixels, const AtlasPlan& plan) {
  ImFontConfig config;
  config.OversampleH = plan.oversample;
  config.OversampleV = 1;
  config.SizePixels = pixels;
  config.FontDataOwnedByAtlas = false;
  if (s.fontFile.empty()) {
    return atlas.AddFontDefault(&config);
  }
  return atlas.AddFontFromMemoryTTF(s.fontFile.data(), static_cast<int>(s.fontFile.size()), pixels, &config,
                                    s.baseRanges.Data);
}

/// Builds the atlas by `plan`; false when it failed or exceeds the renderer's largest texture.
bool buildAtlas(theme::ThemeState& s, ImFontAtlas& atlas, const AtlasPlan& plan) {
  atlas.Clear();
  s.fonts.clear();
  s.fontSizes.clear();
  for (float size : plan.sizes) {
    s.fonts.push_back(addSize(s, atlas, std::round(size * s.scale * 2.0f) / 2.0f, plan));
    s.fontSizes.push_back(size);
  }
  s.oversample = plan.oversample;
  if (!atlas.Build()) {
    return false;
  }
  s.band = GlyphBand{};
  theme::addGlyphBand();
  const int limit = s.integration ? s.integration->maxTextureSize : 0;
  return limit <= 0 || (atlas.TexWidth <= limit && atlas.TexHeight <= limit);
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
  // Heights need no rounding up to a power of two on OpenGL 3, and the mouse is drawn by the system.
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight | ImFontAtlasFlags_NoMouseCursors;
  if (s.fontFile.empty() && s.integration) {
    s.fontFile = readFontFile(s.integration->fontPath);
  }
  s.primary = stbtt_fontinfo{};
  if (!s.fontFile.empty()) {
    stbtt_InitFont(&s.primary, s.fontFile.data(), stbtt_GetFontOffsetForIndex(s.fontFile.data(), 0));
  }
  const int oversample = s.scale < kOversampleBelowScale ? 2 : 1;
  // Smaller atlases, step by step, rather than one that the renderer cannot hold (which draws everything black).
  const AtlasPlan plans[] = {
      {kFontSizes, oversample},
      {kFontSizes, 1},
      {kFewerFontSizes, 1},
      {kOneFontSize, 1},
  };
  for (const AtlasPlan& plan : plans) {
    if (buildAtlas(s, atlas, plan)) {
      break;
    }
  }
  io.FontDefault = uiThemeFont(kDefaultFontSize);
  if (s.integration && s.integration->uploadFontAtlas) {
    s.integration->uploadFontAtlas();
  }
  // The renderer holds its own copy now.
  atlas.ClearTexData();
}

} // namespace theme

ImFont* uiThemeFont(float size) {
  const theme::ThemeState& s = theme::state();
  if (s.fonts.empty()) {
    return ImGui::GetFont();
  }
  size_t best = 0;
  for (size_t i = 1; i < s.fontSizes.size(); ++i) {
    if (std::fabs(s.fontSizes[i] - size) < std::fabs(s.fontSizes[best] - size)) {
      best = i;
    }
  }
  return s.fonts[best];
}

} // namespace zarn
