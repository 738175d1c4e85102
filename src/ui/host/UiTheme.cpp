/*
 * Keeps the theme's single shared state and ties it to the host's integration. `uiThemeInitialize`
 * stores the integration, installs `prepareFonts` as the before-frame hook and the glyph note as
 * the after-render hook, then builds the fonts. `uiThemeSetScale` only records a new scale.
 * `prepareFonts` applies it before the next `ImGui::NewFrame` by rebuilding the fonts and clearing
 * `styleApplied`, so the next `uiThemeApplyStyle` rescales the style. Lengths from `uiThemePx` and
 * texture calls read the same state, and texture calls return a null id or do nothing when no
 * integration or renderer call is there.
 */
#include "ui/host/UiTheme.h"

#include "ui/host/UiThemeState.h"

#include <cmath>

namespace zarn {
namespace theme {

// A function-local static, so there is one ThemeState for the whole program, built on first use.
ThemeState& state() {
  static ThemeState instance;
  return instance;
}

// Does nothing until `uiThemeInitialize` has stored a non-null integration. The host clears the
// flag as each frame begins and reads it when the frame is presented.
void requestAnimationFrame() {
  if (state().integration) {
    state().integration->animationRequested = true;
  }
}

} // namespace theme

namespace {

// The palette: near-black neutrals with a blue accent, matching the fixed colours the screens draw with.
constexpr ImU32 kBackground = IM_COL32(19, 19, 20, 255);
constexpr ImU32 kCard = IM_COL32(26, 26, 28, 255);
constexpr ImU32 kBorder = IM_COL32(40, 38, 38, 255);
constexpr ImU32 kBorderStrong = IM_COL32(58, 56, 56, 255);
constexpr ImU32 kForeground = IM_COL32(245, 245, 245, 255);
constexpr ImU32 kMutedForeground = IM_COL32(160, 160, 163, 255);
constexpr ImU32 kDestructive = IM_COL32(240, 90, 90, 255);
constexpr ImU32 kAccent = IM_COL32(13, 110, 253, 255);
constexpr ImU32 kAccentHovered = IM_COL32(11, 94, 215, 255);
constexpr ImU32 kAccentActive = IM_COL32(10, 88, 202, 255);
constexpr ImU32 kControl = IM_COL32(32, 32, 32, 255);
constexpr ImU32 kControlHovered = IM_COL32(42, 42, 42, 255);
constexpr ImU32 kControlActive = IM_COL32(48, 48, 48, 255);

/// The launcher's window keeps the system's frame, whose corners are square.
constexpr float kWindowRounding = 0.0f;
/// Scale changes smaller than this keep the fonts.
constexpr float kScaleTolerance = 0.01f;

/// Runs before each frame, the one moment the atlas may change: a new scale rebuilds it, the glyphs the last frame
/// needed are added to it. The characters typed for the frame are in the host's input already.
void prepareFonts() {
  theme::ThemeState& s = theme::state();
  theme::ageVisualTexts();
  // A `pendingScale` of 0 means no change is waiting. Each frame either rebuilds for a new scale
  // or adds the glyphs the last frame wanted, never both.
  if (s.pendingScale > 0.0f) {
    s.scale = s.pendingScale;
    s.pendingScale = 0.0f;
    // The style's lengths were scaled by the old scale; clearing this makes the next
    // `uiThemeApplyStyle` build them again.
    s.styleApplied = false;
    theme::buildFonts();
  } else {
    theme::drawWantedGlyphs();
  }
  theme::requestEnteredCharacters();
}

ImVec4 toFloat(ImU32 colour) { return ImGui::ColorConvertU32ToFloat4(colour); }

void setColours(ImGuiStyle& style) {
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = toFloat(kForeground);
  c[ImGuiCol_TextDisabled] = toFloat(kMutedForeground);
  c[ImGuiCol_WindowBg] = toFloat(kBackground);
  c[ImGuiCol_ChildBg] = toFloat(kCard);
  c[ImGuiCol_PopupBg] = toFloat(kCard);
  c[ImGuiCol_Border] = toFloat(kBorder);
  c[ImGuiCol_FrameBg] = toFloat(kControl);
  c[ImGuiCol_FrameBgHovered] = toFloat(kControlHovered);
  c[ImGuiCol_FrameBgActive] = toFloat(kControlActive);
  c[ImGuiCol_Button] = toFloat(kControl);
  c[ImGuiCol_ButtonHovered] = toFloat(kControlHovered);
  c[ImGuiCol_ButtonActive] = toFloat(kControlActive);
  c[ImGuiCol_Header] = toFloat(kControlHovered);
  c[ImGuiCol_HeaderHovered] = toFloat(kControlActive);
  c[ImGuiCol_HeaderActive] = toFloat(kBorderStrong);
  c[ImGuiCol_CheckMark] = toFloat(kAccent);
  c[ImGuiCol_SliderGrab] = toFloat(kAccent);
  c[ImGuiCol_SliderGrabActive] = toFloat(kAccentActive);
  c[ImGuiCol_Separator] = toFloat(kBorder);
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = toFloat(kBorderStrong);
  c[ImGuiCol_ScrollbarGrabHovered] = toFloat(kMutedForeground);
  c[ImGuiCol_ScrollbarGrabActive] = toFloat(kForeground);
  // IM_COL32 keeps alpha in the top byte, so the mask keeps the colour and sets alpha to 0x80:
  // about half opacity.
  c[ImGuiCol_TextSelectedBg] = toFloat(kAccentHovered & 0x80FFFFFFu);
  c[ImGuiCol_NavHighlight] = toFloat(kAccent);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.55f);
}

} // namespace

void uiThemeInitialize(UiIntegration* integration) {
  theme::ThemeState& s = theme::state();
  s.integration = integration;
  // A missing integration or a non-positive initial scale falls back to 1.
  s.scale = integration && integration->initialScale > 0.0f ? integration->initialScale : 1.0f;
  s.pendingScale = 0.0f;
  s.clock = 0.0f;
  s.styleApplied = false;
  s.fontFile.clear();
  s.fonts.clear();
  theme::resetGlyphs();
  if (integration) {
    // The hooks are set only on a real integration. With a null one the fonts are still built, but
    // nothing calls `prepareFonts`.
    integration->beforeNewFrame = prepareFonts;
    integration->afterRender = theme::noteDrawnGlyphs;
  }
  theme::buildFonts();
}

void uiThemeSetScale(float scale) {
  theme::ThemeState& s = theme::state();
  // The negated comparison also rejects NaN. For example, at scale 1.5 a request for 1.505 differs
  // by 0.005 and is ignored, while 1.25 becomes pending.
  if (!(scale > 0.0f) || std::fabs(scale - s.scale) < kScaleTolerance) {
    return;
  }
  // Kept until the next `prepareFonts`, the moment before `ImGui::NewFrame` when the atlas may
  // change.
  s.pendingScale = scale;
}

void uiThemeTick(float seconds) {
  // Zero, negative, NaN and infinite steps are skipped, so the clock never goes back or becomes
  // non-finite.
  if (seconds > 0.0f && std::isfinite(seconds)) {
    theme::state().clock += seconds;
  }
}

void uiThemeApplyStyle() {
  theme::ThemeState& s = theme::state();
  if (s.styleApplied) {
    return;
  }
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  setColours(style);
  style.WindowRounding = 8.0f;
  style.ChildRounding = 6.0f;
  style.PopupRounding = 8.0f;
  style.FrameRounding = 6.0f;
  style.GrabRounding = 6.0f;
  style.ScrollbarRounding = 6.0f;
  style.WindowPadding = ImVec2(20, 20);
  style.FramePadding = ImVec2(10, 7);
  style.ItemSpacing = ImVec2(10, 10);
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  // Built from fresh dark defaults every time, so scales never compound. For example, a
  // `FrameRounding` of 6 at scale 1.5 becomes 9.
  style.ScaleAllSizes(s.scale);
  // Replaces the whole live style; any change made to it elsewhere is lost at the next apply.
  ImGui::GetStyle() = style;
  s.styleApplied = true;
}

void uiThemeBackgroundFloat(float rgba[4]) {
  const ImVec4 colour = toFloat(kBackground);
  rgba[0] = colour.x;
  rgba[1] = colour.y;
  rgba[2] = colour.z;
  rgba[3] = colour.w;
}

float uiThemePx(float length) { return length * theme::state().scale; }

ImU32 uiThemeBackground() { return kBackground; }
ImU32 uiThemeCard() { return kCard; }
ImU32 uiThemeBorder() { return kBorder; }
ImU32 uiThemeBorderStrong() { return kBorderStrong; }
ImU32 uiThemeForeground() { return kForeground; }
ImU32 uiThemeMutedForeground() { return kMutedForeground; }
ImU32 uiThemeDestructive() { return kDestructive; }
float uiThemeWindowRounding() { return uiThemePx(kWindowRounding); }

ImTextureID uiThemeCreateTexture(const unsigned char* rgba, int width, int height) {
  UiIntegration* integration = theme::state().integration;
  // Returns a null id for a bad size, null pixels, or a host without a renderer.
  if (!integration || !integration->createTexture || !rgba || width <= 0 || height <= 0) {
    return ImTextureID{};
  }
  return integration->createTexture(rgba, width, height);
}

void uiThemeReleaseTexture(ImTextureID texture) {
  // Once the host has shut down there is no context, and the integration it handed over is gone with it.
  if (!ImGui::GetCurrentContext()) {
    return;
  }
  UiIntegration* integration = theme::state().integration;
  // Releases only through the integration of the live context.
  if (integration && integration->context == ImGui::GetCurrentContext() && integration->releaseTexture) {
    integration->releaseTexture(texture);
  }
}

} // namespace zarn
