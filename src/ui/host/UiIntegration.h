#pragma once

#include <imgui.h>

#include <functional>
#include <string>

namespace zarn {

/// What the window host hands the theme: the Dear ImGui context it owns, the font to use and the calls that put
/// pixels on the renderer. A headless host (tests) fills it without a window or GL.
struct UiIntegration {
  ImGuiContext* context = nullptr;
  /// A TrueType file; empty means Dear ImGui's built-in font.
  std::string fontPath;
  /// Display scale at the time of the first frame.
  float initialScale = 1.0f;
  /// Largest texture side the renderer takes; 0 when it sets no limit.
  int maxTextureSize = 0;
  /// Uploads the font atlas after it was (re)built; must set the atlas' texture id. The atlas' pixel copies are
  /// freed right after it returns.
  std::function<void()> uploadFontAtlas;
  /// Replaces the font texture by one `height` texels tall made of `coverage` (one byte a texel, rows of the
  /// atlas' width); sets the atlas' texture id. Empty in a host without a renderer.
  std::function<void(int height, const unsigned char* coverage)> growFontTexture;
  /// Writes `width` x `height` coverage bytes (tightly packed) into the font texture at `x`, `y`.
  std::function<void(int x, int y, int width, int height, const unsigned char* coverage)> writeFontTexture;
  /// Creates a renderer texture from tightly packed 8-bit RGBA pixels; null id on failure.
  std::function<ImTextureID(const unsigned char* rgba, int width, int height)> createTexture;
  /// Releases a texture made by `createTexture`.
  std::function<void(ImTextureID)> releaseTexture;
  /// Set by the theme; the host calls it before every `ImGui::NewFrame`, the one moment the atlas may change.
  std::function<void()> beforeNewFrame;
  /// Set by the theme; the host calls it right after `ImGui::Render`, before it reads `frameRequested`.
  std::function<void()> afterRender;
  /// Set during a frame by anything that moves on its own (spinner, reveal); read and cleared by the host.
  bool animationRequested = false;
  /// Set during a frame when the next one must follow at once (new glyphs that the next frame draws).
  bool frameRequested = false;
};

} // namespace zarn
