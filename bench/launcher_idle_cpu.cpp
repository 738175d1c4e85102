// CPU use of the running launcher under Xvfb: ten seconds with its window open and nothing happening, then ten
// seconds with the sign-in spinner on screen. Aim: the idle window under 1 % of one core.
#ifdef ZARN_LAUNCHER_EXE

#include "X11Session.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zarn::x11test::ChildProcess;
using zarn::x11test::Rgb;

namespace {

constexpr auto kMeasureTime = 10s;
// Both measurements wait this long first, so start-up or the click's own work is not counted.
constexpr auto kSettleTime = 2s;
constexpr double kIdleAimPercent = 1.0;
const Rgb kSignInBlue{13, 110, 253};

// -1 marks a figure not yet measured; measure fills both.
struct Usage {
  double launcher = -1.0;
  double server = -1.0;
};

/// Percent of one core used by the launcher and by the X server over the measuring time.
Usage measure(pid_t launcher, pid_t server) {
  // CPU seconds are read before and after the wait, then divided by the wall time: 0.05 s of CPU
  // over 10 s gives 0.5 % of one core.
  const double launcherBefore = zarn::x11test::cpuSeconds(launcher);
  const double serverBefore = zarn::x11test::cpuSeconds(server);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kMeasureTime);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {100.0 * (zarn::x11test::cpuSeconds(launcher) - launcherBefore) / seconds,
          100.0 * (zarn::x11test::cpuSeconds(server) - serverBefore) / seconds};
}

int fail(const char* what) {
  std::fprintf(stderr, "launcher_idle_cpu: %s\n", what);
  return 1;
}

} // namespace

int main() {
  // A configured launcher in a folder of its own, so that the welcome screen with "Sign in" shows.
  const fs::path temp = fs::temp_directory_path() / ("zarn-bench-" + std::to_string(getpid()));
  const fs::path folder = temp / "launcher";
  fs::create_directories(folder);
  fs::create_directories(temp / "bin");
  const fs::path built = fs::path(ZARN_LAUNCHER_EXE).parent_path();
  for (const char* name : {"Roboto-Medium.ttf", "background.png"}) {
    fs::copy_file(built / name, folder / name);
  }
  fs::copy_file(ZARN_LAUNCHER_EXE, folder / "zarn-launcher");
  // Placeholder client values make the launcher count as configured, so it shows the welcome
  // screen.
  std::ofstream(folder / "launcher_config.json") << R"({"google_client_id": "c", "google_client_secret": "s"})";
  // A do-nothing xdg-open goes first on PATH, so clicking "Sign in" opens no real browser.
  std::ofstream(temp / "bin" / "xdg-open") << "#!/bin/sh\nexit 0\n";
  fs::permissions(temp / "bin" / "xdg-open", fs::perms::owner_all);

  int exitCode = 0;
  {
    zarn::x11test::XvfbServer xvfb;
    std::string error;
    if (!xvfb.start(error)) {
      return fail(error.c_str());
    }
    ChildProcess launcher;
    launcher.start({(folder / "zarn-launcher").string()},
                   {{"DISPLAY", xvfb.display()},
                    {"HOME", temp.string()},
                    {"XDG_CONFIG_HOME", (temp / "config").string()},
                    {"XDG_RUNTIME_DIR", temp.string()},
                    {"PATH", (temp / "bin").string() + ":/usr/bin:/bin"}});
    zarn::x11test::X11Client x(xvfb.display());
    // Waits up to 60 s for the titled window; 0 means no connection or no window.
    const unsigned long window = x.connected() ? x.waitForWindow("ZARN Launcher", 60s) : 0;
    if (!window) {
      return fail("the launcher's window did not appear");
    }
    std::this_thread::sleep_for(kSettleTime);
    const Usage idle = measure(launcher.pid(), xvfb.serverPid());

    // "Sign in" sends the (stand-in) browser off and leaves the spinner turning.
    const int column = static_cast<int>(0.2f * static_cast<float>(x.windowSize(window).first));
    const std::vector<Rgb> pixels = x.column(window, column);
    int buttonTop = -1;
    for (size_t y = 0; y < pixels.size() && buttonTop < 0; ++y) {
      if (zarn::x11test::near(pixels[y], kSignInBlue)) {
        buttonTop = static_cast<int>(y);
      }
    }
    if (buttonTop < 0) {
      return fail("no \"Sign in\" button on screen");
    }
    // Ten pixels below the button's top edge, to land inside it.
    x.click(window, column, buttonTop + 10);
    std::this_thread::sleep_for(kSettleTime);
    const Usage spinner = measure(launcher.pid(), xvfb.serverPid());

    std::printf("launcher CPU over %lld s, percent of one core (Xvfb's own in brackets)\n",
                static_cast<long long>(kMeasureTime.count()));
    std::printf("  idle window:       %6.2f %%  (%6.2f %%)   aim < %.1f %%\n", idle.launcher, idle.server,
                kIdleAimPercent);
    std::printf("  spinner on screen: %6.2f %%  (%6.2f %%)\n", spinner.launcher, spinner.server);
    std::printf("  spinner / idle:    %6.1f x\n", idle.launcher > 0 ? spinner.launcher / idle.launcher : 0.0);
    // Exit code 2 only when the idle figure misses its aim; the spinner figure is only reported.
    exitCode = idle.launcher < kIdleAimPercent ? 0 : 2;
    launcher.kill(SIGTERM);
    // The launcher ends before the Xvfb server is torn down at the end of the scope.
    launcher.waitForExit(30s);
  }
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing.
  fs::remove_all(temp, ec);
  return exitCode;
}

#else

#include <cstdio>

// Builds without the launcher still pass, with a note instead of figures.
int main() {
  std::puts("launcher_idle_cpu: the launcher executable or Xlib is not part of this build");
  return 0;
}

#endif
