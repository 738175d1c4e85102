#pragma once

#include "ui/host/UiIntegration.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarn::test {

/// A Dear ImGui context with the theme's fonts and no window or GL: frames run on the CPU only, the mouse is
/// set by the test, and textures are ids that the harness hands out.
class HeadlessUi {
public:
  /// A display of `displaySize` at `scale`, with a renderer whose textures are at most `maxTextureSize` texels on
  /// a side (0: no limit).
  explicit HeadlessUi(ImVec2 displaySize = ImVec2(1180, 740), float scale = 1.0f, int maxTextureSize = 0);
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  /// One frame in the host's order: theme scale, tick and style, then `draw`, then render.
  void frame(const std::function<void()>& draw);
  /// One frame whose `draw` runs inside a full-display window, as the launcher's screens do.
  void windowFrame(const std::function<void()>& draw);
  /// Moves the mouse there, presses, and releases, one frame each.
  void click(ImVec2 at, const std::function<void()>& draw);

  void setMouse(ImVec2 at, bool down);

  /// The bounding box of every vertex of the last frame drawn in exactly this colour; none when absent.
  std::optional<ImRect> boundsOfColour(ImU32 colour) const;
  bool drewColour(ImU32 colour) const { return boundsOfColour(colour).has_value(); }
  /// Whether any draw command of the last frame sampled this texture.
  bool drewTexture(ImTextureID texture) const;

  UiIntegration integration;
  /// Textures created through the integration, in order; released ones are removed.
  std::vector<ImTextureID> liveTextures;

private:
  ImGuiContext* context_ = nullptr;
  float scale_ = 1.0f;
  ImVec2 mouse_{-1000.0f, -1000.0f};
  bool mouseDown_ = false;
  std::uintptr_t nextTexture_ = 100;
};

/// Every character of `text` (UTF-8) other than the space, as code points.
std::vector<ImWchar> codepointsOf(const char* text);

/// Roboto from Debian's fonts-roboto, or "" (the built-in font) where it is not installed.
std::string testFontPath();

} // namespace zarn::test
