#pragma once

#include "ui/host/UiIntegration.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct GLFWwindow;

namespace zarn {

class WindowWake;

/// The window to open.
struct UiHostDesc {
  const char* title = "";
  /// Initial client size.
  std::int32_t width = 0;
  std::int32_t height = 0;
  /// Smallest client size the user can resize to.
  std::int32_t minWidth = 0;
  std::int32_t minHeight = 0;
  /// TrueType file for the UI; empty lets the host find one.
  const char* fontPath = "";
  /// Kept zero; it carries nothing on this platform.
  std::uint64_t reserved = 0;
  bool resizable = true;
};

/// One GLFW window with an OpenGL 3 renderer and the Dear ImGui context drawn into it. It paces the frames (see
/// `FramePacer`): it renders only while something changes and otherwise sleeps in the event wait, until an event or
/// a worker's wake request.
class UiHost {
public:
  UiHost();
  ~UiHost();
  UiHost(const UiHost&) = delete;
  UiHost& operator=(const UiHost&) = delete;

  /// Opens the window. False (with `error` filled) when there is no display or no usable GL context.
  bool initialize(const UiHostDesc& desc, std::string* error);
  /// Waits for the next frame and opens it; false once the window was asked to close.
  bool beginFrame();
  /// Renders the frame over the clear colour (red, green, blue, alpha) and shows it. A frame that would look
  /// exactly like the one on screen is not drawn again.
  bool presentFrame(const float clearColor[4]);
  /// Content scale of the window's monitor.
  float dpiScale() const;
  /// Closes the window; once, after a good start.
  void shutdown();
  /// Lets `wake`'s requests, from any thread, end the window's rest; until `shutdown`.
  void connectWake(WindowWake& wake);

  /// Called each time the window, with nothing due, goes to sleep until something happens; for measurements.
  std::function<void()> onRest;

  /// The theme's view of this host; null before `initialize`.
  UiIntegration* integration = nullptr;
  /// Seconds since the previous frame.
  float frameSeconds = 0.0f;

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace zarn
