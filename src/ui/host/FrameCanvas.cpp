#include "ui/host/FrameCanvas.h"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>

#include <algorithm>

namespace zarn {

/// The framebuffer-object calls, which OpenGL 3 has but the system's GL header does not promise to export.
struct FrameCanvas::Gl {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

  bool complete() const {
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D &&
           checkFramebufferStatus && blitFramebuffer;
  }
};

namespace {

template <typename Function>
void load(Function& function, const char* name) {
  function = reinterpret_cast<Function>(glfwGetProcAddress(name));
}

} // namespace

FrameCanvas::FrameCanvas() : gl_(std::make_unique<Gl>()) {
  load(gl_->genFramebuffers, "glGenFramebuffers");
  load(gl_->deleteFramebuffers, "glDeleteFramebuffers");
  load(gl_->bindFramebuffer, "glBindFramebuffer");
  load(gl_->framebufferTexture2D, "glFramebufferTexture2D");
  load(gl_->checkFramebufferStatus, "glCheckFramebufferStatus");
  load(gl_->blitFramebuffer, "glBlitFramebuffer");
}

FrameCanvas::~FrameCanvas() = default;

bool FrameCanvas::bind(int width, int height) {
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

void FrameCanvas::present(int width, int height) {
  if (framebuffer_ == 0) {
    return;
  }
  gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl_->blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl_->bindFramebuffer(GL_FRAMEBUFFER, 0);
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

void clipDrawData(ImDrawData* drawData, const ImRect& region) {
  for (int i = 0; i < drawData->CmdListsCount; ++i) {
    for (ImDrawCmd& command : drawData->CmdLists[i]->CmdBuffer) {
      command.ClipRect.x = std::max(command.ClipRect.x, region.Min.x);
      command.ClipRect.y = std::max(command.ClipRect.y, region.Min.y);
      command.ClipRect.z = std::min(command.ClipRect.z, region.Max.x);
      command.ClipRect.w = std::min(command.ClipRect.w, region.Max.y);
    }
  }
}

} // namespace zarn
