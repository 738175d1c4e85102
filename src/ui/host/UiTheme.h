#pragma once

#include "ui/host/UiIntegration.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

// The launcher's look: one dark palette, design lengths scaled to the display, the fonts by size and the shapes
// the screens draw with. UI thread only.
namespace zarn {

enum class UiThemeBadgeStatus : int {
  Neutral = 0,
  Success = 1,
  Error = 2,
  Busy = 3,
};

/// Builds the fonts at the host's scale and hooks the theme into the host's frames. Once per host.
void uiThemeInitialize(UiIntegration* integration);
/// The display scale for this frame; a change rebuilds the fonts before the next frame.
void uiThemeSetScale(float scale);
/// Advances the theme's clock by the seconds since the previous frame.
void uiThemeTick(float seconds);
/// Puts the palette and the scaled sizes into Dear ImGui's style.
void uiThemeApplyStyle();
/// The background colour as red, green, blue and alpha floats, for clearing the frame.
void uiThemeBackgroundFloat(float rgba[4]);

/// A design length in pixels at the current scale.
float uiThemePx(float length);
/// The font for a design size (the nearest one built; every size the screens use is built exactly). Never null.
ImFont* uiThemeFont(float size);
/// Makes the characters of `text` (UTF-8) known to every font before it is drawn: one seen for the first time is
/// drawn blank at its width, and each gets its glyph in a size from the frame after one drew it there. Cheap for
/// text whose characters are already known, so screens call it for every outside text they draw, each frame they
/// draw it. Characters typed or pasted into a text field need no call: the theme makes them known before the
/// field draws them. A widget that shows text only from the next frame on names its font in `drawnIn`.
void uiThemeRequestGlyphs(std::string_view text, const ImFont* drawnIn = nullptr);
/// `text` (UTF-8) as it is drawn: each invalid sequence one U+FFFD, right-to-left runs in visual order with Arabic
/// letters joined and directional controls left out, its glyphs asked for. Stored text stays as it is; the view
/// returned lives until the next frame and is `text` itself when it is UTF-8 that needs no reordering.
std::string_view uiThemeText(std::string_view text);
/// As `uiThemeText` for a path: its folders keep their left-to-right order, each name reads in its direction.
std::string_view uiThemePathText(std::string_view path);

ImU32 uiThemeBackground();
ImU32 uiThemeCard();
ImU32 uiThemeBorder();
ImU32 uiThemeBorderStrong();
ImU32 uiThemeForeground();
ImU32 uiThemeMutedForeground();
ImU32 uiThemeDestructive();
/// Corner radius of the window's own corners.
float uiThemeWindowRounding();

void uiThemeRoundedPanel(ImDrawList* drawList, ImVec2 min, ImVec2 max, ImU32 colour, float radius);
/// Outlines `rect` with every corner rounded.
void uiThemeBorder(ImDrawList* drawList, const ImRect& rect, float rounding, float thickness, ImU32 colour);
/// Draws `text` broken into lines exactly where Dear ImGui's text measure breaks it at `wrapWidth`. A tab
/// advances by `tabWidth` spaces.
void uiThemeTextWrapped(ImDrawList* drawList, ImFont* font, ImVec2 position, ImU32 colour, std::string_view text,
                        float wrapWidth, float tabWidth);
/// Draws one line of `text` with `tracking` design pixels added between letters.
void uiThemeTextTracked(ImDrawList* drawList, ImFont* font, ImVec2 position, ImU32 colour, std::string_view text,
                        float tracking);
/// A rotating arc; `time` is the caller's clock in seconds.
void uiThemeSpinner(ImDrawList* drawList, ImVec2 centre, float radius, float time, ImU32 colour);
/// The start-up fade: covers `rect` with the background, fading out over the first moments of the run.
void uiThemeReveal(ImDrawList* drawList, const ImRect& rect);

/// A pill with a status dot and `label`; `id` names it as an item of the current window.
void uiThemeBadge(const char* id, ImDrawList* drawList, ImVec2 position, std::string_view label,
                  UiThemeBadgeStatus status);
float uiThemeBadgeWidth(std::string_view label);

/// A renderer texture from tightly packed RGBA pixels; null when the host cannot make one.
ImTextureID uiThemeCreateTexture(const unsigned char* rgba, int width, int height);
/// Releases a texture of `uiThemeCreateTexture`; does nothing once the host is gone.
void uiThemeReleaseTexture(ImTextureID texture);

} // namespace zarn
