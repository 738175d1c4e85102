#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

struct GLFWwindow;

namespace zarn {

/// A rectangle of whole framebuffer pixels, top-down: columns [left, right), rows [top, bottom).
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

/// The smallest rectangle of whole framebuffer pixels that covers `region` (in the draw data's coordinates),
/// within the framebuffer.
PixelRect coveringPixels(const ImDrawData* drawData, const ImRect& region, int framebufferWidth,
                         int framebufferHeight);

/// Limits every command of the draw data to `region`, so that exactly the pixels that a full drawing would give
/// inside it are drawn there and none outside it. The renderer cuts fractional clip rectangles down to whole
/// pixels; each command's clip rectangle becomes the whole pixels it would have covered, cut to the region, so
/// that a partly drawn frame cannot differ from a fully drawn one. The draw data must map one unit to one pixel.
void clipDrawData(ImDrawData* drawData, const PixelRect& region, int framebufferHeight);

/// Pixels of the window that persist between frames, so that a frame in which only a small part changed (a
/// spinner turning) renders just that part. Where the system can copy part of the window's back buffer to the
/// window, the back buffer itself keeps the frame and only the changed part is copied out, which is by far the
/// cheapest with a software renderer. Elsewhere an off-screen canvas keeps it and is copied whole to the back
/// buffer before each swap, because the back buffer's contents after a swap are undefined.
class FrameCanvas {
public:
  explicit FrameCanvas(GLFWwindow* window);
  ~FrameCanvas();
  FrameCanvas(const FrameCanvas&) = delete;
  FrameCanvas& operator=(const FrameCanvas&) = delete;

  /// Makes the canvas `width` × `height` framebuffer pixels and binds it for drawing. True when it kept its
  /// pixels from the previous frame; false when it is new (or the GL cannot provide one), so that the whole
  /// frame must be drawn. Without a canvas the drawing goes straight to the window.
  bool bind(int width, int height);
  /// Shows the frame; `changed` is the part drawn since the previous one (the whole frame after a false `bind`).
  void present(const PixelRect& changed);
  /// True while the window's new size has not yet reached the driver's buffers: the next frame must be drawn
  /// whole and shown, even if it looks like the last one.
  bool needsWholeFrame() const { return wholeFramesLeft_ > 0; }
  /// Deletes the GL objects; while the context is still current.
  void release();

private:
  struct Gl;
  GLFWwindow* window_;
  std::unique_ptr<Gl> gl_;
  unsigned int framebuffer_ = 0;
  unsigned int texture_ = 0;
  /// The off-screen canvas's size.
  int width_ = 0;
  int height_ = 0;
  /// The size of the frames drawn lately, in framebuffer pixels.
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  /// Frames still to be drawn whole and swapped since the size changed.
  int wholeFramesLeft_ = 0;
};

} // namespace zarn
