#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Running the real launcher on a private X server: the server itself, child processes with an environment of
// the caller's choice, and the few X requests that look at and talk to the launcher's window.
namespace zarn::x11test {

/// A child process started with argv (no shell); killed and reaped when still running at destruction.
class ChildProcess {
public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Starts `argv` with the current environment plus `environment` (a value replaces the inherited one);
  /// standard error goes to `stderrFile` when given. False when the process could not be started.
  bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
             const std::filesystem::path& stderrFile = {}, int keepOpenFd = -1);
  /// The exit code once the process ended within `timeout`; a death by signal gives 128 + signal.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  void kill(int signal);
  pid_t pid() const { return pid_; }

private:
  pid_t pid_ = -1;
};

/// An Xvfb server on a free display number of its own choice.
class XvfbServer {
public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  /// Starts the server with one screen of `width` × `height` pixels and waits until it accepts clients. False
  /// (and `error` filled) when it could not.
  bool start(std::string& error, int width = 1400, int height = 900);
  /// ":N".
  const std::string& display() const { return display_; }
  /// What every program that opens a window on this server is started with: the display, and Mesa kept out of
  /// the sanitizers' reports (see the definition).
  std::map<std::string, std::string> windowEnvironment() const;
  /// The window environment of a user of its own: HOME is `folder`/"user" and XDG_RUNTIME_DIR `folder`/"runtime",
  /// both made here.
  std::map<std::string, std::string> userEnvironment(const std::filesystem::path& folder) const;
  pid_t serverPid() const { return server_.pid(); }

private:
  ChildProcess server_;
  std::string display_;
};

/// 8-bit red, green and blue.
struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;

  bool operator==(const Rgb&) const = default;
};

/// A capture of a window's contents.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  const Rgb& at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

/// A client connection to the server.
class X11Client {
public:
  explicit X11Client(const std::string& display);
  ~X11Client();
  X11Client(const X11Client&) = delete;
  X11Client& operator=(const X11Client&) = delete;

  bool connected() const { return display_ != nullptr; }
  /// The top-level window with this title, once it is mapped; 0 when none appeared within `timeout`.
  unsigned long waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
  /// The window's size; (0, 0) when it cannot be read.
  std::pair<int, int> windowSize(unsigned long window);
  /// One pixel of the window's contents.
  std::optional<Rgb> pixel(unsigned long window, int x, int y);
  /// The pixels of one column of the window, top to bottom.
  std::vector<Rgb> column(unsigned long window, int x);
  /// Tells the window that all of it must be drawn again, as the server does when it was covered.
  void expose(unsigned long window);
  /// Sets the display scale that toolkits read from the server's resources (Xft.dpi, 96 per unit); programs
  /// started afterwards see it.
  void setDisplayScale(int scale);
  /// Moves the pointer over the window and clicks the left button there.
  void click(unsigned long window, int x, int y);
  /// Resizes the window as a window manager does on the user's behalf (there is none on the test's server).
  void resize(unsigned long window, int width, int height);
  /// Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
  void requestClose(unsigned long window);
  /// The window's whole contents; nothing when they cannot be read.
  std::optional<Image> capture(unsigned long window);
  /// The window's pixels in columns [left, left + width) and rows [top, top + height); nothing when they cannot be
  /// read.
  std::optional<Image> capture(unsigned long window, int left, int top, int width, int height);

  // Input as a person gives it: device events through the XTest extension, which the server delivers like those
  // of a real mouse and keyboard (to the window under the pointer, or the one with the focus).

  /// False when the server lacks the XTest extension.
  bool hasXTest();
  /// Moves the pointer to a point of the window.
  void movePointer(unsigned long window, int x, int y);
  /// Moves the pointer off every window, to the screen's bottom-right corner.
  void movePointerAway();
  /// Moves the pointer to a point of the window and clicks the left button there.
  void clickAt(unsigned long window, int x, int y);
  /// Presses or releases the left button where the pointer is.
  void setLeftButton(bool pressed);
  /// Types `text` (printable ASCII) key by key, with Shift where a character needs it.
  void typeText(const std::string& text);
  /// Types one character of any script with a key that the keyboard map gets for it (a free key code).
  void typeCharacter(char32_t character);
  /// Presses and releases the key of this keysym name ("Tab", "BackSpace").
  void tapKey(const char* keysymName);

private:
  void* display_ = nullptr;
};

/// How many pixels of two captures differ; every pixel of both when their sizes differ.
size_t differingPixels(const Image& a, const Image& b);

/// True when the colours differ by at most `tolerance` in each channel.
bool near(const Rgb& a, const Rgb& b, int tolerance = 3);

/// CPU seconds (user and system) that the process has used so far; a negative value when it cannot be read.
double cpuSeconds(pid_t pid);

} // namespace zarn::x11test
