#pragma once

#include "ui/host/UiIntegration.h"

#include <imgui.h>

#include <vector>

namespace zarn::theme {

/// The theme's one state, shared by its source files.
struct ThemeState {
  UiIntegration* integration = nullptr;
  float scale = 1.0f;
  /// A scale that waits for the next frame boundary to rebuild the fonts.
  float pendingScale = 0.0f;
  float clock = 0.0f;
  bool styleApplied = false;
  std::vector<ImFont*> fonts;
  std::vector<unsigned char> fontFile;
  ImVector<ImWchar> glyphRanges;
};

ThemeState& state();

/// Marks that the window needs the next frame soon because something moves.
void requestAnimationFrame();

/// Rebuilds the font atlas at the current scale and hands it to the renderer.
void buildFonts();

} // namespace zarn::theme
