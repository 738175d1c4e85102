#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <vector>

namespace zarn {

/// A copy of everything that decides the pixels of one rendered frame, so that a frame can be compared exactly
/// with the one on screen, and the part of the window that changed can be told.
class DrawDataSnapshot {
public:
  void capture(const ImDrawData* drawData, const float clearColor[4], int framebufferWidth, int framebufferHeight);

  bool operator==(const DrawDataSnapshot& other) const;
  bool operator!=(const DrawDataSnapshot& other) const { return !(*this == other); }

  /// The region, in the draw data's coordinates, outside which this frame's pixels equal those of `shown`;
  /// none when the whole frame must be drawn (its size, colour or structure changed).
  std::optional<ImRect> changedRegion(const DrawDataSnapshot& shown) const;

private:
  struct Command {
    ImVec4 clipRect;
    ImTextureID texture;
    unsigned int vertexOffset;
    unsigned int indexOffset;
    unsigned int elementCount;
    bool callback;
    bool operator==(const Command& other) const;
  };
  struct List {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<Command> commands;
  };

  /// Same size, colour and draw structure: only vertices may differ.
  bool sameLayout(const DrawDataSnapshot& other) const;

  float clearColor_[4] = {};
  int framebufferWidth_ = 0;
  int framebufferHeight_ = 0;
  ImVec2 displayPos_;
  ImVec2 displaySize_;
  ImVec2 framebufferScale_;
  std::vector<List> lists_;
};

} // namespace zarn
