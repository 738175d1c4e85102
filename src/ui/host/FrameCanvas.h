#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

namespace zarn {

/// An off-screen copy of the window's pixels that persists between frames, so that a frame in which only a small
/// part changed (a spinner turning) renders just that part and then copies the whole canvas to the window. The
/// window's own back buffer cannot serve: its contents after a swap are undefined.
class FrameCanvas {
public:
  FrameCanvas();
  ~FrameCanvas();
  FrameCanvas(const FrameCanvas&) = delete;
  FrameCanvas& operator=(const FrameCanvas&) = delete;

  /// Makes the canvas `width` × `height` framebuffer pixels and binds it for drawing. True when it kept its
  /// pixels from the previous frame; false when it is new (or the GL cannot provide one), so that the whole
  /// frame must be drawn. Without a canvas the drawing goes straight to the window.
  bool bind(int width, int height);
  /// Copies the canvas to the window's back buffer; does nothing without a canvas.
  void present(int width, int height);
  /// Deletes the GL objects; while the context is still current.
  void release();

private:
  struct Gl;
  std::unique_ptr<Gl> gl_;
  unsigned int framebuffer_ = 0;
  unsigned int texture_ = 0;
  int width_ = 0;
  int height_ = 0;
};

/// Limits every command of the draw data to `region` (in its coordinates), so that only that region is drawn.
void clipDrawData(ImDrawData* drawData, const ImRect& region);

} // namespace zarn
