#include "ui/host/UiHost.h"

#include "ui/host/DrawDataSnapshot.h"
#include "ui/host/FrameCanvas.h"
#include "ui/host/FramePacer.h"
#include "ui/host/InputQueue.h"
#include "ui/host/OwedAnswer.h"
#include "ui/host/WindowWake.h"
#include "ui/host/X11ErrorReporting.h"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zarn {
namespace {

constexpr const char* kGlslVersion = "#version 130";

/// Fonts tried when the launcher found none of its own, best first.
constexpr const char* kSystemFontCandidates[] = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

std::string lastGlfwError;

void rememberGlfwError(int, const char* description) { lastGlfwError = description ? description : ""; }

bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string resolveFontPath(const char* requested) {
  if (requested && isRegularFile(requested)) {
    return requested;
  }
  for (const char* candidate : kSystemFontCandidates) {
    if (isRegularFile(candidate)) {
      return candidate;
    }
  }
  return {};
}

/// Screens that report less than 96 dpi (virtual displays often say 72) would shrink the text below
/// legibility, so the scale never goes under 1.
float atLeastOne(float scale) { return scale > 1.0f ? scale : 1.0f; }

float monitorScale() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  float x = 1.0f;
  float y = 1.0f;
  if (monitor) {
    glfwGetMonitorContentScale(monitor, &x, &y);
  }
  return atLeastOne(x);
}

bool supportsTextureSwizzle() {
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major > 3 || (major == 3 && minor >= 3);
}

std::string glfwFailure(const char* what) {
  std::string text = what;
  if (!lastGlfwError.empty()) {
    text += ": " + lastGlfwError;
  }
  return text;
}

} // namespace

struct UiHost::State {
  GLFWwindow* window = nullptr;
  UiIntegration integration;
  GLuint fontTexture = 0;
  /// Whether textures can hold one channel that the shader reads as alpha (texture swizzles, OpenGL 3.3).
  bool singleChannelTextures = false;
  bool glfwBackendReady = false;
  bool glBackendReady = false;
  FramePacer pacer{0.0};
  /// The frame being built took input.
  bool frameTookInput = false;
  InputQueue input;
  WindowWake* wake = nullptr;
  /// Set when the window's pixels must be drawn again although the frame did not change (expose, resize,
  /// new font texture).
  bool forceRedraw = true;
  DrawDataSnapshot shown;
  DrawDataSnapshot scratch;
  std::unique_ptr<FrameCanvas> canvas;
  std::vector<GLuint> textures;

  void noteInput() { pacer.noteInput(glfwGetTime()); }

  void queueInput(const InputEvent& event) {
    input.push(event);
    noteInput();
  }

  static State& of(GLFWwindow* window) { return *static_cast<State*>(glfwGetWindowUserPointer(window)); }

  // Input is queued here and handed to Dear ImGui frame by frame (see InputQueue); the platform back end's own
  // callbacks are not installed.
  void installCallbacks() {
    glfwSetWindowUserPointer(window, this);
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
      of(w).queueInput({.kind = InputEvent::Kind::PointerMove, .x = static_cast<float>(x), .y = static_cast<float>(y)});
    });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
      // Entering is followed by the pointer's position.
      if (entered) of(w).noteInput();
      else of(w).queueInput({.kind = InputEvent::Kind::PointerLeave});
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
      of(w).queueInput({.kind = InputEvent::Kind::Button, .code = button, .down = action == GLFW_PRESS});
    });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double x, double y) {
      of(w).queueInput({.kind = InputEvent::Kind::Scroll, .x = static_cast<float>(x), .y = static_cast<float>(y)});
    });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
      // Dear ImGui repeats a held key by itself.
      if (action == GLFW_REPEAT) of(w).noteInput();
      else of(w).queueInput({.kind = InputEvent::Kind::Key, .code = key, .down = action == GLFW_PRESS});
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int character) {
      of(w).queueInput({.kind = InputEvent::Kind::Character, .character = character});
    });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
      of(w).queueInput({.kind = InputEvent::Kind::Focus, .down = focused != 0});
    });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
      of(w).forceRedraw = true;
      of(w).pacer.requestFrame();
    });
    glfwSetWindowCloseCallback(window, [](GLFWwindow* w) { of(w).pacer.requestFrame(); });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) {
      of(w).forceRedraw = true;
      of(w).noteInput();
    });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int) { of(w).noteInput(); });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float, float) { of(w).noteInput(); });
  }

  /// The font texture's texel format: one coverage channel, or white with coverage as alpha.
  GLenum fontFormat() const { return singleChannelTextures ? GL_RED : GL_RGBA; }
  int fontTexelBytes() const { return singleChannelTextures ? 1 : 4; }

  /// Font texels in the texture's format: as they are, or white with them as alpha.
  const unsigned char* fontTexels(const unsigned char* coverage, std::size_t count, std::vector<unsigned char>& rgba) {
    if (singleChannelTextures) {
      return coverage;
    }
    rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
      rgba[i * 4 + 3] = coverage[i];
    }
    return rgba.data();
  }

  /// Replaces the font texture by a new one made of `coverage` (one byte a texel): the atlas as built, or with its
  /// glyph band grown.
  void makeFontTexture(int width, int height, const unsigned char* coverage) {
    // The renderer's other objects exist from the start (see `initialize`); only the font texture is replaced.
    if (fontTexture != 0) {
      glDeleteTextures(1, &fontTexture);
      fontTexture = 0;
    }
    std::vector<unsigned char> rgba;
    const unsigned char* texels =
        fontTexels(coverage, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), rgba);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (singleChannelTextures) {
      // A quarter of the memory: coverage only, read by the shader as white with that alpha.
      const GLint whiteWithAlpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, whiteWithAlpha);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, singleChannelTextures ? GL_R8 : GL_RGBA, width, height, 0, fontFormat(),
                 GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fontTexture)));
    forceRedraw = true;
  }

  void uploadFontAtlas() {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    makeFontTexture(width, height, pixels);
  }

  void writeFontTexture(int x, int y, int width, int height, const unsigned char* coverage) {
    std::vector<unsigned char> rgba;
    const unsigned char* texels =
        fontTexels(coverage, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), rgba);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, fontFormat(), GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  }

  ImTextureID createTexture(const unsigned char* rgba, int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) {
      return ImTextureID{};
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    textures.push_back(texture);
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
  }

  void releaseTexture(ImTextureID id) {
    const auto texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    const auto found = std::find(textures.begin(), textures.end(), texture);
    if (found == textures.end()) {
      return;
    }
    glDeleteTextures(1, &texture);
    textures.erase(found);
  }

  void fillIntegration(const char* requestedFont, float scale) {
    integration.context = ImGui::GetCurrentContext();
    integration.fontPath = resolveFontPath(requestedFont);
    integration.initialScale = scale;
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    integration.maxTextureSize = maxTextureSize;
    integration.uploadFontAtlas = [this] { uploadFontAtlas(); };
    integration.growFontTexture = [this](int height, const unsigned char* coverage) {
      makeFontTexture(ImGui::GetIO().Fonts->TexWidth, height, coverage);
    };
    integration.writeFontTexture = [this](int x, int y, int width, int height, const unsigned char* coverage) {
      writeFontTexture(x, y, width, height, coverage);
    };
    integration.createTexture = [this](const unsigned char* rgba, int width, int height) {
      return createTexture(rgba, width, height);
    };
    integration.releaseTexture = [this](ImTextureID id) { releaseTexture(id); };
  }

  /// The window system as the pacer sees it.
  class Events final : public FrameEvents {
  public:
    Events(State& state, const std::function<void()>& onRest) : s_(state), onRest_(onRest) {}
    double now() override { return glfwGetTime(); }
    void poll() override { glfwPollEvents(); }
    void wait(std::optional<double> deadline) override {
      if (!deadline) {
        // A request that came since the pacer looked brings its frame instead.
        if (s_.wake && !s_.wake->beginRest()) return;
        if (onRest_) onRest_();
        glfwWaitEvents();
        if (s_.wake) s_.wake->endRest();
      } else {
        glfwWaitEventsTimeout(std::max(0.0, *deadline - glfwGetTime()));
      }
      // GLFW may have put Xlib's handler back while it handled the events.
      reportX11ErrorsAndGoOn();
    }
    bool wakePending() override { return s_.wake && s_.wake->pending(); }
    bool visible() override { return glfwGetWindowAttrib(s_.window, GLFW_ICONIFIED) == GLFW_FALSE; }

  private:
    State& s_;
    const std::function<void()>& onRest_;
  };
};

UiHost::UiHost() : state_(std::make_unique<State>()) {}

UiHost::~UiHost() {
  if (state_->window) {
    shutdown();
  }
}

bool UiHost::initialize(const UiHostDesc& desc, std::string* error) {
  auto fail = [&](std::string text) {
    if (error) {
      *error = std::move(text);
    }
    return false;
  };
  lastGlfwError.clear();
  glfwSetErrorCallback(rememberGlfwError);
  if (!glfwInit()) {
    return fail(glfwFailure("No display could be opened"));
  }

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, desc.resizable ? GLFW_TRUE : GLFW_FALSE);
  // The four sizes are design lengths: scaled here like every other length of the UI.
  const float scale = monitorScale();
  const auto scaled = [scale](std::int32_t length) { return static_cast<int>(static_cast<float>(length) * scale); };
  GLFWwindow* window =
      glfwCreateWindow(scaled(desc.width), scaled(desc.height), desc.title ? desc.title : "", nullptr, nullptr);
  if (!window) {
    std::string text = glfwFailure("No window with an OpenGL 3 context could be created");
    glfwTerminate();
    return fail(std::move(text));
  }
  state_->window = window;
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  glfwSetWindowSizeLimits(window, scaled(desc.minWidth), scaled(desc.minHeight), GLFW_DONT_CARE, GLFW_DONT_CARE);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  // A blinking caret would need frames at a steady rate; a steady caret lets an idle window sleep.
  io.ConfigInputTextCursorBlink = false;

  state_->installCallbacks();
  state_->glfwBackendReady = ImGui_ImplGlfw_InitForOpenGL(window, false);
  state_->glBackendReady = state_->glfwBackendReady && ImGui_ImplOpenGL3_Init(kGlslVersion);
  if (!state_->glBackendReady) {
    std::string text = glfwFailure("The OpenGL 3 renderer could not be started");
    shutdown();
    return fail(std::move(text));
  }
  // The renderer's shaders and buffers are made now, while the atlas is still empty: the back end would otherwise
  // make them with a full-colour copy of the theme's atlas, which the theme uploads itself in one channel.
  if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) {
    std::string text = glfwFailure("The OpenGL 3 renderer could not be started");
    shutdown();
    return fail(std::move(text));
  }
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  io.Fonts->Clear();
  state_->singleChannelTextures = supportsTextureSwizzle();
  state_->canvas = std::make_unique<FrameCanvas>(window);
  state_->fillIntegration(desc.fontPath, scale);
  integration = &state_->integration;
  state_->pacer = FramePacer(glfwGetTime());
  reportX11ErrorsAndGoOn();
  return true;
}

bool UiHost::beginFrame() {
  State& s = *state_;
  if (glfwWindowShouldClose(s.window)) {
    return false;
  }
  // Before the event wait, which is where the errors of the previous frame's requests come in.
  reportX11ErrorsAndGoOn();
  State::Events events(s, onRest);
  s.pacer.waitForNextFrame(events);
  if (glfwWindowShouldClose(s.window)) {
    return false;
  }
  // This frame reads whatever the workers published so far; a later request wakes the window again.
  if (s.wake) s.wake->takeRequest();
  frameSeconds = static_cast<float>(s.pacer.frameStarted(glfwGetTime()));
  s.integration.animationRequested = false;
  s.integration.frameRequested = false;
  // Before the theme's hook, which may look at the characters typed in this frame.
  ImGuiIO& io = ImGui::GetIO();
  s.frameTookInput = s.input.applyFrame(io);
  if (s.integration.beforeNewFrame) {
    s.integration.beforeNewFrame();
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  s.input.writePointer(io);
  ImGui::NewFrame();
  return true;
}

bool UiHost::presentFrame(const float clearColor[4]) {
  State& s = *state_;
  ImGui::Render();
  if (s.integration.afterRender) {
    s.integration.afterRender();
  }
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(s.window, &width, &height);
  ImDrawData* drawData = ImGui::GetDrawData();
  s.scratch.capture(drawData, clearColor, width, height);
  const bool changed = s.forceRedraw || s.scratch != s.shown;
  FramePacer::FrameOutcome outcome{.animating = s.integration.animationRequested,
                                   .changed = changed,
                                   .tookInput = s.frameTookInput,
                                   // Input held back for later frames is handed over at once.
                                   .nextAtOnce = s.integration.frameRequested || !s.input.empty(),
                                   .answerOwed = windowOwesAnswer(*ImGui::GetCurrentContext())};
  if (width <= 0 || height <= 0 || !changed) {
    s.pacer.frameEnded(glfwGetTime(), outcome);
    return !glfwWindowShouldClose(s.window);
  }
  // Only the part that changed is drawn again, into the canvas that still holds the previous frame. Clip
  // rectangles are whole pixels only where the draw data maps one unit to one pixel.
  const bool pixelUnits = drawData->FramebufferScale.x == 1.0f && drawData->FramebufferScale.y == 1.0f;
  std::optional<ImRect> region = s.forceRedraw || !pixelUnits ? std::nullopt : s.scratch.changedRegion(s.shown);
  if (!s.canvas->bind(width, height)) {
    region.reset();
  }
  const PixelRect pixels = region ? coveringPixels(drawData, *region, width, height) : PixelRect{0, 0, width, height};
  glViewport(0, 0, width, height);
  if (region) {
    clipDrawData(drawData, pixels, height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(pixels.left, height - pixels.bottom, pixels.right - pixels.left, pixels.bottom - pixels.top);
  }
  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  ImGui_ImplOpenGL3_RenderDrawData(drawData);
  s.canvas->present(pixels);
  std::swap(s.scratch, s.shown);
  // After a resize the frame may have reached only part of the window; the next one comes at once.
  s.forceRedraw = s.canvas->needsWholeFrame();
  outcome.nextAtOnce = outcome.nextAtOnce || s.forceRedraw;
  s.pacer.frameEnded(glfwGetTime(), outcome);
  return !glfwWindowShouldClose(s.window);
}

float UiHost::dpiScale() const {
  if (!state_->window) {
    return 1.0f;
  }
  float x = 1.0f;
  float y = 1.0f;
  glfwGetWindowContentScale(state_->window, &x, &y);
  return atLeastOne(x);
}

void UiHost::connectWake(WindowWake& wake) {
  state_->wake = &wake;
  wake.connect([] { glfwPostEmptyEvent(); });
}

void UiHost::shutdown() {
  State& s = *state_;
  if (!s.window) {
    return;
  }
  // No worker may post to the window once it is gone.
  if (s.wake) {
    s.wake->disconnect();
    s.wake = nullptr;
  }
  if (s.canvas) {
    s.canvas->release();
    s.canvas.reset();
  }
  for (GLuint texture : s.textures) {
    glDeleteTextures(1, &texture);
  }
  s.textures.clear();
  if (s.fontTexture != 0) {
    glDeleteTextures(1, &s.fontTexture);
    s.fontTexture = 0;
  }
  if (s.glBackendReady) {
    ImGui_ImplOpenGL3_Shutdown();
    s.glBackendReady = false;
  }
  if (s.glfwBackendReady) {
    ImGui_ImplGlfw_Shutdown();
    s.glfwBackendReady = false;
  }
  ImGui::DestroyContext();
  s.integration = UiIntegration{};
  integration = nullptr;
  glfwDestroyWindow(s.window);
  s.window = nullptr;
  glfwTerminate();
}

} // namespace zarn
