/*
 * Copies one frame's Dear ImGui draw data into owned vectors, together with the clear colour and
 * framebuffer size, so that it outlives the draw data. `sameLayout` compares everything except
 * vertex contents. Equality adds a byte-wise vertex comparison. `changedRegion` relies on the
 * layouts matching, which lets it read both snapshots' vertices at the same offsets and bound just
 * the triangles that differ.
 */
#include "ui/host/DrawDataSnapshot.h"

#include <algorithm>
#include <cstring>

namespace zarn {
namespace {

// Compares raw bytes, so positions, texture coordinates and colours must match bit for bit; a
// float -0 against +0 counts as a change.
bool sameVertex(const ImDrawVert& a, const ImDrawVert& b) { return std::memcmp(&a, &b, sizeof(ImDrawVert)) == 0; }

bool sameVertices(const std::vector<ImDrawVert>& a, const std::vector<ImDrawVert>& b) {
  // The emptiness check keeps `memcmp` from being handed the data pointers of empty vectors.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ImDrawVert)) == 0);
}

// Exact float comparison, so a NaN component never equals anything.
bool sameVector(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }

/// Anti-aliased edges reach this far past their vertices.
constexpr float kEdgeMargin = 1.0f;

} // namespace

// The callback is compared only as present or absent, because `capture` stores nothing more of it.
bool DrawDataSnapshot::Command::operator==(const Command& other) const {
  return clipRect.x == other.clipRect.x && clipRect.y == other.clipRect.y && clipRect.z == other.clipRect.z &&
         clipRect.w == other.clipRect.w && texture == other.texture && vertexOffset == other.vertexOffset &&
         indexOffset == other.indexOffset && elementCount == other.elementCount && callback == other.callback;
}

void DrawDataSnapshot::capture(const ImDrawData* drawData, const float clearColor[4], int framebufferWidth,
                               int framebufferHeight) {
  std::copy(clearColor, clearColor + 4, clearColor_);
  framebufferWidth_ = framebufferWidth;
  framebufferHeight_ = framebufferHeight;
  // A null `drawData` captures a frame with no lists and zero display position, size and scale.
  const int count = drawData ? drawData->CmdListsCount : 0;
  displayPos_ = drawData ? drawData->DisplayPos : ImVec2();
  displaySize_ = drawData ? drawData->DisplaySize : ImVec2();
  framebufferScale_ = drawData ? drawData->FramebufferScale : ImVec2();
  // The lists' buffers are reused from frame to frame, so that capturing allocates only when a frame grows.
  lists_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const ImDrawList& source = *drawData->CmdLists[i];
    List& list = lists_[static_cast<size_t>(i)];
    list.vertices.assign(source.VtxBuffer.begin(), source.VtxBuffer.end());
    list.indices.assign(source.IdxBuffer.begin(), source.IdxBuffer.end());
    list.commands.clear();
    for (const ImDrawCmd& command : source.CmdBuffer) {
      list.commands.push_back({command.ClipRect, command.TextureId, command.VtxOffset, command.IdxOffset,
                               command.ElemCount, command.UserCallback != nullptr});
    }
  }
}

bool DrawDataSnapshot::sameLayout(const DrawDataSnapshot& other) const {
  if (!std::equal(clearColor_, clearColor_ + 4, other.clearColor_) || framebufferWidth_ != other.framebufferWidth_ ||
      framebufferHeight_ != other.framebufferHeight_ || !sameVector(displayPos_, other.displayPos_) ||
      !sameVector(displaySize_, other.displaySize_) || !sameVector(framebufferScale_, other.framebufferScale_) ||
      lists_.size() != other.lists_.size()) {
    return false;
  }
  for (size_t i = 0; i < lists_.size(); ++i) {
    const List& a = lists_[i];
    const List& b = other.lists_[i];
    // Vertex counts must match but not their contents. Indices and commands must match exactly, so
    // every index into one snapshot's vertices is valid in the other.
    if (a.vertices.size() != b.vertices.size() || a.indices != b.indices || a.commands != b.commands) {
      return false;
    }
  }
  return true;
}

bool DrawDataSnapshot::operator==(const DrawDataSnapshot& other) const {
  if (!sameLayout(other)) {
    return false;
  }
  for (size_t i = 0; i < lists_.size(); ++i) {
    if (!sameVertices(lists_[i].vertices, other.lists_[i].vertices)) {
      return false;
    }
  }
  return true;
}

std::optional<ImRect> DrawDataSnapshot::changedRegion(const DrawDataSnapshot& shown) const {
  if (!sameLayout(shown)) {
    return std::nullopt;
  }
  // Every triangle with a moved or recoloured corner is drawn again, where it was and where it is now.
  ImRect region(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (size_t i = 0; i < lists_.size(); ++i) {
    const List& now = lists_[i];
    const List& before = shown.lists_[i];
    for (const Command& command : now.commands) {
      // A trailing partial triangle is skipped: with `elementCount` 7, triangles start at 0 and 3,
      // and the loop stops at 6.
      for (unsigned int e = 0; e + 2 < command.elementCount; e += 3) {
        const ImDrawIdx* triangle = &now.indices[command.indexOffset + e];
        bool changed = false;
        for (int k = 0; k < 3 && !changed; ++k) {
          const size_t v = command.vertexOffset + triangle[k];
          changed = !sameVertex(now.vertices[v], before.vertices[v]);
        }
        if (!changed) {
          continue;
        }
        for (int k = 0; k < 3; ++k) {
          const size_t v = command.vertexOffset + triangle[k];
          region.Add(now.vertices[v].pos);
          // Both old and new corners are added, so the pixels a triangle left are redrawn as well
          // as those it now covers.
          region.Add(before.vertices[v].pos);
        }
      }
    }
  }
  // Still inverted only when no triangle changed; the empty rectangle differs from `nullopt`,
  // which means draw everything.
  if (region.Min.x > region.Max.x) {
    return ImRect(); // Nothing moved.
  }
  // Grows every side by one unit, so bounds 10 to 20 become 9 to 21.
  region.Expand(kEdgeMargin);
  return region;
}

} // namespace zarn
