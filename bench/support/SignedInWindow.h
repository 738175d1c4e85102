#pragma once

#include "X11Session.h"
#include "devtls/ThrowawayCa.h"
#include "identity_provider/IdentityProvider.h"
#include "ui/LauncherApp.h"
#include "ui/host/UiHost.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarn::bench {

/// CPU seconds the calling thread has used.
double threadCpuSeconds();
/// CPU seconds every thread of the process has used: the UI thread and the launcher's workers.
double processCpuSeconds();

/// A project to list: its name, and its folder below the projects' folder.
struct ListedProject {
  std::string name;
  std::filesystem::path folder;
};

std::vector<ListedProject> inFoldersOfTheirNames(const std::vector<std::string>& names);

/// The window's size in design pixels: the launcher's default, or the whole screen the benchmark's server has.
struct WindowSize {
  int width = 1180;
  int height = 740;
};
constexpr WindowSize kScreenSize{1400, 900};

/// What else the application is set up with.
struct AppSetup {
  /// The update manifest the configuration names; none when empty.
  std::string manifestUrl;
  /// A certificate authority trusted besides the window's own (the update server's); none when empty.
  std::filesystem::path alsoTrusted;
  /// Runs once the application exists, before its window does.
  std::function<void(LauncherApp&)> prepare;
};

/// The signed-in application in a real window of a private Xvfb server, its frames driven from here.
class SignedInWindow {
public:
  ~SignedInWindow();

  /// Opens the window at `scale` listing `listed`, signed in as `userName`, and draws until the list settled.
  bool open(int scale, const std::vector<ListedProject>& listed, const std::string& userName, WindowSize size = {},
            const AppSetup& setup = {});

  /// A frame now: what the benchmark changes (the search text, the scroll) is nothing the window hears of, so it
  /// asks for the frame as a worker would.
  void frame();
  /// A frame when the window's own wait lets it begin.
  void frameOnWindowsTerms();

  /// The host's own loop for `watch`, as the program runs it: the window sleeps until something asks for a frame.
  /// Counted from the window's second rest on: the share of a core the UI thread used meanwhile, and the frames
  /// built (apart from the one that ends it). The launcher's other threads are blocked at rest, and the identity
  /// provider's, which share this process, are no part of the launcher; the outside watch looks once a second,
  /// which `processRestShare` counts with the rest of the process.
  std::pair<double, int> rest(std::chrono::seconds watch);
  /// The share of a core the whole process used over the last `rest`.
  double processRestShare = 0.0;

  /// The window's contents as the server shows them; none when they cannot be read.
  std::optional<x11test::Image> capture();

  /// When the last frame began, and the UI thread's CPU seconds then.
  std::chrono::steady_clock::time_point lastFrameStart() const { return frameStart_; }
  double lastFrameStartCpu() const { return frameStartCpu_; }

  /// Runs after each frame, once its time is taken.
  std::function<void()> afterFrame;

  std::unique_ptr<LauncherApp> app;
  UiHost host;
  /// The last frame's time from its glyphs on, and the glyph part.
  double frameMs = 0.0;
  double glyphMs = 0.0;

private:
  static bool fail(const std::string& error);

  std::filesystem::path temp_;
  x11test::XvfbServer xvfb_;
  devtls::TlsFiles tls_;
  std::unique_ptr<identity::IdentityProvider> provider_;
  std::chrono::steady_clock::time_point frameStart_ = std::chrono::steady_clock::now();
  /// The UI thread's CPU seconds as the last frame began.
  double frameStartCpu_ = 0.0;
};

/// Runs this program again with `arguments` and a results file after them, in a process of its own, for at most
/// `bound`; the lines it wrote there, none when it failed.
std::vector<std::string> runInChild(const std::vector<std::string>& arguments, std::chrono::seconds bound);

} // namespace zarn::bench
