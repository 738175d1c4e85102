#include "ui/host/FrameCanvas.h"

#define GLFW_INCLUDE_NONE
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zarn {

/// The framebuffer-object calls, which OpenGL 3 has but the system's GL header does not promise to export.
struct FrameCanvas::Gl {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
  /// GLX_MESA_copy_sub_buffer: shows part of the back buffer without a swap, which leaves the back buffer as it is.
  PFNGLXCOPYSUBBUFFERMESAPROC copySubBuffer = nullptr;

  bool complete() const {
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D &&
           checkFramebufferStatus && blitFramebuffer;
  }
};

namespace {

/// The driver sizes its buffers to the window when a frame is swapped, not when the window changes: the first
/// frame at a new size is still drawn into a buffer of the old size, and only the one after it fills the new one.
constexpr int kWholeFramesAfterResize = 2;

template <typename Function>
void load(Function& function, const char* name) {
  function = reinterpret_cast<Function>(glfwGetProcAddress(name));
}

bool hasGlxExtension(GLFWwindow* window, const std::string& name) {
  Display* display = glfwGetX11Display();
  const char* extensions = display ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
  if (!window || !extensions) {
    return false;
  }
  const std::string list = std::string(" ") + extensions + " ";
  return list.find(" " + name + " ") != std::string::npos;
}

} // namespace

FrameCanvas::FrameCanvas(GLFWwindow* window) : window_(window), gl_(std::make_unique<Gl>()) {
  if (hasGlxExtension(window, "GLX_MESA_copy_sub_buffer")) {
    load(gl_->copySubBuffer, "glXCopySubBufferMESA");
  }
  load(gl_->genFramebuffers, "glGenFramebuffers");
  load(gl_->deleteFramebuffers, "glDeleteFramebuffers");
  load(gl_->bindFramebuffer, "glBindFramebuffer");
  load(gl_->framebufferTexture2D, "glFramebufferTexture2D");
  load(gl_->checkFramebufferStatus, "glCheckFramebufferStatus");
  load(gl_->blitFramebuffer, "glBlitFramebuffer");
}

FrameCanvas::~FrameCanvas() = default;

bool FrameCanvas::bind(int width, int height) {
  if (width != frameWidth_ || height != frameHeight_) {
    frameWidth_ = width;
    frameHeight_ = height;
    wholeFramesLeft_ = kWholeFramesAfterResize;
  }
  if (gl_->copySubBuffer) {
    return wholeFramesLeft_ == 0;
  }
  if (!gl_->complete()) {
    return false;
  }
  if (framebuffer_ != 0 && width == width_ && height == height_) {
    gl_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
  }
  release();
  GLint previousTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  gl_->genFramebuffers(1, &framebuffer_);
  gl_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl_->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  if (gl_->checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    release();
    return false;
  }
  width_ = width;
  height_ = height;
  // A new canvas holds nothing yet: the caller draws the whole frame into it.
  return false;
}

void FrameCanvas::present(const PixelRect& changed) {
  if (gl_->copySubBuffer && wholeFramesLeft_ == 0) {
    // Window coordinates of the copy count rows from the bottom.
    gl_->copySubBuffer(glfwGetX11Display(), glfwGetGLXWindow(window_), changed.left, frameHeight_ - changed.bottom,
                       changed.right - changed.left, changed.bottom - changed.top);
    return;
  }
  if (framebuffer_ != 0) {
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_->blitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_->bindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // A copy of part of the frame would address the driver's buffer at the new size before the driver has it, which
  // the X server refuses; a swap shows the buffer at whatever size it has and makes the driver take the new one.
  glfwSwapBuffers(window_);
  wholeFramesLeft_ = std::max(0, wholeFramesLeft_ - 1);
}

void FrameCanvas::release() {
  if (framebuffer_ != 0) {
    gl_->bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->deleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
  }
  if (texture_ != 0) {
    glDeleteTextures(1, &texture_);
    texture_ = 0;
  }
  width_ = 0;
  height_ = 0;
}

PixelRect coveringPixels(const ImDrawData* drawData, const ImRect& region, int framebufferWidth,
                         int framebufferHeight) {
  const ImVec2 scale = drawData->FramebufferScale;
  const ImVec2 origin = drawData->DisplayPos;
  const auto down = [](float value, int limit) { return std::clamp(static_cast<int>(std::floor(value)), 0, limit); };
  const auto up = [](float value, int limit) { return std::clamp(static_cast<int>(std::ceil(value)), 0, limit); };
  return {down((region.Min.x - origin.x) * scale.x, framebufferWidth),
          down((region.Min.y - origin.y) * scale.y, framebufferHeight),
          up((region.Max.x - origin.x) * scale.x, framebufferWidth),
          up((region.Max.y - origin.y) * scale.y, framebufferHeight)};
}

void clipDrawData(ImDrawData* drawData, const PixelRect& region, int framebufferHeight) {
  const ImVec2 origin = drawData->DisplayPos;
  const auto height = static_cast<float>(framebufferHeight);
  for (int i = 0; i < drawData->CmdListsCount; ++i) {
    for (ImDrawCmd& command : drawData->CmdLists[i]->CmdBuffer) {
      const ImVec4 clip = command.ClipRect;
      const float minX = clip.x - origin.x;
      const float minY = clip.y - origin.y;
      const float maxX = clip.z - origin.x;
      const float maxY = clip.w - origin.y;
      if (maxX <= minX || maxY <= minY) {
        continue; // Drawn nowhere either way.
      }
      // The renderer's scissor, computed as the renderer computes it (bottom-up rows), in whole pixels.
      const int left = static_cast<int>(minX);
      const int right = left + static_cast<int>(maxX - minX);
      const int scissorY = static_cast<int>(height - maxY);
      const int bottom = framebufferHeight - scissorY;
      const int top = bottom - static_cast<int>(maxY - minY);
      const int clippedLeft = std::max(left, region.left);
      const int clippedRight = std::max(clippedLeft, std::min(right, region.right));
      const int clippedTop = std::max(top, region.top);
      const int clippedBottom = std::max(clippedTop, std::min(bottom, region.bottom));
      command.ClipRect = ImVec4(static_cast<float>(clippedLeft) + origin.x, static_cast<float>(clippedTop) + origin.y,
                                static_cast<float>(clippedRight) + origin.x,
                                static_cast<float>(clippedBottom) + origin.y);
    }
  }
}

} // namespace zarn
