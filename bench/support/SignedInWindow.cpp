/*
 * Runs the launcher signed in and in a real window for benchmarks. open creates a private Xvfb
 * display, a throwaway CA, a local identity provider, a config file and a project list, then draws
 * frames until sign-in completes and the list settles. A wrapper around the host's beforeNewFrame
 * hook records when each frame starts and the UI thread's CPU time at that point;
 * frameOnWindowsTerms reads these to fill frameMs, and rest reads them for its CPU share. open
 * must succeed before frame, rest or capture are used; the destructor shuts the host down and
 * removes the temporary folder.
 */
#include "SignedInWindow.h"

#include "LocalEndpoints.h"
#include "state/LauncherSettings.h"
#include "ui/host/UiTheme.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

namespace zarn::bench {
namespace {

namespace fs = std::filesystem;

// Caps both the wait for sign-in in open and the search for the window in capture.
constexpr auto kBound = std::chrono::seconds(60);
constexpr const char* kRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf";
/// Frames drawn once the names are on screen: every glyph asked for is in by then.
constexpr int kSettleFrames = 30;

} // namespace

double threadCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

double processCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

std::vector<ListedProject> inFoldersOfTheirNames(const std::vector<std::string>& names) {
  std::vector<ListedProject> projects;
  for (const std::string& name : names) {
    projects.push_back({name, name});
  }
  return projects;
}

SignedInWindow::~SignedInWindow() {
  host.shutdown();
  std::error_code ec;
  fs::remove_all(temp_, ec);
}

bool SignedInWindow::open(int scale, const std::vector<ListedProject>& listed, const std::string& userName,
                          WindowSize size, const AppSetup& setup) {
  char folderTemplate[] = "/tmp/zarn-bench-window-XXXXXX";
  temp_ = mkdtemp(folderTemplate);
  std::string error;
  // The screen is the design size times the scale. For example, scale 2 gives 2800 by 1800 pixels.
  if (!xvfb_.start(error, kScreenSize.width * scale, kScreenSize.height * scale)) {
    return fail(error);
  }
  x11test::X11Client(xvfb_.display()).setDisplayScale(scale);
  if (!devtls::createThrowawayCa(temp_ / "ca", tls_, error)) {
    return fail(error);
  }
  setenv("DISPLAY", xvfb_.display().c_str(), 1);
  fs::path trusted = tls_.caCertificate;
  if (!setup.alsoTrusted.empty()) {
    trusted = temp_ / "trusted.pem";
    std::ofstream bundle(trusted);
    // Concatenates both PEM files into one bundle, because SSL_CERT_FILE names a single file and
    // both authorities must be trusted.
    bundle << std::ifstream(tls_.caCertificate).rdbuf() << std::ifstream(setup.alsoTrusted).rdbuf();
  }
  setenv("SSL_CERT_FILE", trusted.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
  unsetenv("TELVOR_DIR");

  identity::ProviderAccount account;
  account.userName = userName;
  provider_ = std::make_unique<identity::IdentityProvider>(tls_, account);
  // Writes the launcher config into the launcher folder, with client credentials matching the
  // local provider's account. manifestUrl is written as given, even when empty.
  std::ofstream(temp_ / "launcher_config.json")
      << "{\"google_client_id\": \"" << account.clientId << "\", \"google_client_secret\": \"" << account.clientSecret
      << "\", \"editor_update_manifest_url\": \"" << setup.manifestUrl << "\"}";
  LauncherSettings settings;
  settings.setRefreshToken(provider_->issueRefreshToken());
  ProjectList projects;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    ProjectRecord project;
    project.name = listed[i].name;
    const fs::path folder = temp_ / "projects" / listed[i].folder;
    fs::create_directories(folder);
    project.path = (folder / (listed[i].folder.filename().string() + ".telvorproj")).string();
    std::ofstream(project.path).flush();
    // The first listed project gets the largest value. For example, three projects get 3, 2 and 1.
    project.lastOpened = static_cast<std::int64_t>(listed.size() - i);
    projects.push_back(project);
  }
  settings.setProjects(projects);
  settings.save();

  LauncherAppOptions options;
  options.launcherFolder = temp_.string();
  options.signInEndpoints = test::localEndpoints(provider_->port());
  app = std::make_unique<LauncherApp>(options);
  // Runs before connectWindow, so any state it sets is in place for the first frame.
  if (setup.prepare) setup.prepare(*app);
  UiHostDesc desc;
  desc.title = "ZARN Launcher";
  desc.width = size.width;
  desc.height = size.height;
  desc.fontPath = kRoboto;
  if (!host.initialize(desc, &error)) {
    return fail(error);
  }
  uiThemeInitialize(host.integration);
  app->connectWindow(host);
  // The glyphs are drawn into the atlas before a frame begins; that part of each frame is timed on its own, and
  // the frame from there on, without the host's wait for it.
  const std::function<void()> prepare = host.integration->beforeNewFrame;
  // Keeps the host's original hook and calls it inside the wrapper. glyphMs therefore times only
  // that hook, and frameStart_ marks where frameMs begins.
  host.integration->beforeNewFrame = [this, prepare] {
    frameStart_ = std::chrono::steady_clock::now();
    frameStartCpu_ = threadCpuSeconds();
    prepare();
    glyphMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart_).count();
  };
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // Sign-in may need several frames. This loop stops at SignedIn or after 60 s, and the return
  // value at the end reports which happened.
  while (app->signIn->state != SignInState::SignedIn && std::chrono::steady_clock::now() < deadline) {
    frame();
  }
  for (int i = 0; i < kSettleFrames; ++i) {
    frame();
  }
  return app->signIn->state == SignInState::SignedIn;
}

void SignedInWindow::frame() {
  // Requests a wake first, so the host's wait in beginFrame returns at once instead of sleeping.
  app->windowWake.request();
  frameOnWindowsTerms();
}

void SignedInWindow::frameOnWindowsTerms() {
  host.beginFrame();
  uiThemeSetScale(host.dpiScale());
  uiThemeTick(host.frameSeconds);
  uiThemeApplyStyle();
  app->drawFrame();
  float clear[4] = {};
  uiThemeBackgroundFloat(clear);
  host.presentFrame(clear);
  // Measured after presentFrame, so it covers the glyph part, the draw and the presentation.
  frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart_).count();
  if (afterFrame) {
    afterFrame();
  }
}

std::pair<double, int> SignedInWindow::rest(std::chrono::seconds watch) {
  bool resting = false;
  // The first rest is ended at once, so that the watch begins with the window's next one.
  host.onRest = [this, &resting] {
    if (!std::exchange(resting, true)) app->windowWake.request();
  };
  while (!resting) {
    frameOnWindowsTerms();
  }
  std::atomic<bool> over{false};
  // The timer wakes the window after setting `over`, so a sleeping loop runs one last frame and
  // then exits.
  std::thread timer([&] {
    std::this_thread::sleep_for(watch);
    over.store(true);
    app->windowWake.request();
  });
  const double cpuBefore = threadCpuSeconds();
  const double processBefore = processCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  while (!over.load()) {
    frameOnWindowsTerms();
    ++frames;
  }
  // For example, 0.5 CPU seconds over a 10 s watch gives 0.05 of a core.
  processRestShare = (processCpuSeconds() - processBefore) /
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Up to the start of the frame that ends the watch.
  const double seconds = std::chrono::duration<double>(frameStart_ - start).count();
  const double share = (frameStartCpu_ - cpuBefore) / seconds;
  timer.join();
  host.onRest = nullptr;
  return {share, frames - 1};
}

std::optional<x11test::Image> SignedInWindow::capture() {
  x11test::X11Client x(xvfb_.display());
  const unsigned long window =
      x.waitForWindow("ZARN Launcher", std::chrono::duration_cast<std::chrono::milliseconds>(kBound));
  // A window id of 0 means no window with this title appeared within kBound.
  return window == 0 ? std::nullopt : x.capture(window);
}

bool SignedInWindow::fail(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

std::vector<std::string> runInChild(const std::vector<std::string>& arguments, std::chrono::seconds bound) {
  // The file name includes the parent's process id and is passed to the child as its last
  // argument.
  const fs::path results = fs::temp_directory_path() / ("zarn-bench-" + std::to_string(getpid()));
  std::vector<std::string> command{fs::read_symlink("/proc/self/exe").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  command.push_back(results.string());
  x11test::ChildProcess child;
  child.start(command, {});
  std::vector<std::string> lines;
  // A nonzero exit or a run past `bound` returns no lines, so callers treat an empty result as
  // failure.
  if (child.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(bound)) != 0) {
    return lines;
  }
  std::ifstream in(results);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  fs::remove(results);
  return lines;
}

} // namespace zarn::bench
