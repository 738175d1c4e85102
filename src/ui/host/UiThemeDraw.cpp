/*
 * Drawing helpers over a Dear ImGui draw list: rounded panels and outlines, wrapped and
 * letter-spaced text, an animated spinner and the start-up fade. The spinner and the fade ask the
 * host for another frame each time they draw, so their animation keeps moving in a window that
 * otherwise waits for input. The fade reads the theme clock that uiThemeTick advances.
 */
#include "ui/host/UiTheme.h"

#include "ui/host/UiThemeState.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zarn {
namespace {

constexpr float kSpinnerTurnsPerSecond = 0.9f;
constexpr float kSpinnerArc = 1.5f * IM_PI;
constexpr int kSpinnerSegments = 32;
constexpr ImU32 kSpinnerTrackAlpha = 0x30;
constexpr float kRevealSeconds = 0.45f;
/// Dear ImGui's own tab advance, in spaces.
constexpr float kImGuiTabWidth = 4.0f;

// Replaces each tab with tabWidth spaces, rounded and never negative: 2.6 becomes three spaces,
// and a negative width removes the tabs.
std::string expandTabs(std::string_view text, float tabWidth) {
  const std::string spaces(static_cast<size_t>(std::max(0.0f, std::round(tabWidth))), ' ');
  std::string expanded;
  expanded.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      expanded += spaces;
    } else {
      expanded += c;
    }
  }
  return expanded;
}

} // namespace

void uiThemeRoundedPanel(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 colour, float radius) {
  drawList->AddRectFilled(min, max, colour, radius, ImDrawFlags_RoundCornersAll);
}

void uiThemeBorder(ImDrawList* drawList, const ImRect& rect, float rounding, float thickness, ImU32 colour) {
  drawList->AddRect(rect.Min, rect.Max, colour, rounding, ImDrawFlags_RoundCornersAll, thickness);
}

void uiThemeTextWrapped(ImDrawList* drawList, ImFont* font, ImVec2 position, ImU32 colour, std::string_view text,
                        float wrapWidth, float tabWidth) {
  // With the usual tab width the text goes to Dear ImGui unchanged, so its lines break exactly where the
  // callers' measurement (CalcTextSizeA with the same wrap width) says they do.
  if (tabWidth == kImGuiTabWidth || text.find('\t') == std::string_view::npos) {
    drawList->AddText(font, font->FontSize, position, colour, text.data(), text.data() + text.size(), wrapWidth);
    return;
  }
  const std::string expanded = expandTabs(text, tabWidth);
  drawList->AddText(font, font->FontSize, position, colour, expanded.data(), expanded.data() + expanded.size(),
                    wrapWidth);
}

void uiThemeTextTracked(ImDrawList* drawList, ImFont* font, ImVec2 position, ImU32 colour, std::string_view text,
                        float tracking) {
  const float step = uiThemePx(tracking);
  float x = position.x;
  drawList->PushTextureID(font->ContainerAtlas->TexID);
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  while (cursor < end) {
    unsigned int codepoint = 0;
    const int length = ImTextCharFromUtf8(&codepoint, cursor, end);
    // Advancing at least one byte keeps an unreadable byte from stalling the loop; a zero
    // codepoint ends the line.
    cursor += std::max(length, 1);
    if (codepoint == 0) {
      break;
    }
    const auto character = static_cast<ImWchar>(codepoint);
    font->RenderChar(drawList, font->FontSize, ImVec2(x, position.y), colour, character);
    // Each letter moves on by its own advance plus the scaled tracking: with tracking 2 at scale
    // 1.5, each letter sits 3 pixels further on than usual.
    x += font->GetCharAdvance(character) + step;
  }
  drawList->PopTextureID();
}

void uiThemeSpinner(ImDrawList* drawList, ImVec2 centre, float radius, float time, ImU32 colour) {
  const float thickness = std::max(1.5f, radius * 0.16f);
  // The track is the same colour with its alpha replaced by 0x30, a faint ring under the arc.
  const ImU32 track = (colour & ~IM_COL32_A_MASK) | (kSpinnerTrackAlpha << IM_COL32_A_SHIFT);
  drawList->AddCircle(centre, radius, track, kSpinnerSegments, thickness);
  // Only the fractional turn matters: at 0.9 turns a second, time 2 gives 1.8 turns, so the arc
  // starts 0.8 of a circle round and spans three quarters of it.
  const float start = std::fmod(time * kSpinnerTurnsPerSecond, 1.0f) * 2.0f * IM_PI;
  drawList->PathArcTo(centre, radius, start, start + kSpinnerArc, kSpinnerSegments);
  drawList->PathStroke(colour, ImDrawFlags_None, thickness);
  theme::requestAnimationFrame();
}

void uiThemeReveal(ImDrawList* drawList, const ImRect& rect) {
  const float progress = theme::state().clock / kRevealSeconds;
  if (progress >= 1.0f) {
    return;
  }
  // Ease out: the content appears quickly, then settles.
  const float remaining = 1.0f - std::clamp(progress, 0.0f, 1.0f);
  // The remainder is squared: a quarter of the way through (about 0.11 seconds) the cover is 0.75²
  // ≈ 0.56, giving alpha 143.
  const float cover = remaining * remaining;
  const auto alpha = static_cast<ImU32>(std::lround(cover * 255.0f));
  const ImU32 colour = (uiThemeBackground() & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
  drawList->AddRectFilled(rect.Min, rect.Max, colour);
  theme::requestAnimationFrame();
}

} // namespace zarn
