// What the launcher's window costs, each figure next to its aim: the font atlas at display scales 1 to 4 (built
// by the theme in this process), then the real launcher under Xvfb: time to its first frame, CPU with the idle
// window and with the sign-in spinner, and resident memory apart from the GL driver's own mappings.
#ifdef ZARN_LAUNCHER_EXE

#include "X11Session.h"
#include "support/ResidentMemory.h"
#include "ui/host/UiTheme.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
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
constexpr auto kSettleTime = 2s;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kIdleAimPercent = 1.0;
constexpr double kSpinnerAimPercent = 5.0;
constexpr double kFirstFrameAimSeconds = 0.25;
constexpr double kMemoryAimMiB = 40.0;
/// The largest texture side of Mesa's software renderer, as the host would be told.
constexpr int kMaxTextureSize = 16384;
const Rgb kBackground{19, 19, 20};
const Rgb kCard{26, 26, 28};
const Rgb kSignInBlue{13, 110, 253};

/// A colour between the theme's background and its card colour.
bool themeGrey(const Rgb& colour) {
  const auto between = [](int value, int low, int high) { return value >= low && value <= high; };
  return between(colour.r, kBackground.r, kCard.r) && between(colour.g, kBackground.g, kCard.g) &&
         between(colour.b, kBackground.b, kCard.b);
}

const char* verdict(bool met) { return met ? "ok" : "MISSED"; }

struct AtlasFigures {
  int width = 0;
  int height = 0;
  double buildSeconds = 0.0;
};

/// The atlas the theme builds at `scale`, one byte per texel as the host uploads it.
AtlasFigures atlasAt(float scale, const std::string& fontPath) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  AtlasFigures figures;
  zarn::UiIntegration integration;
  integration.context = context;
  integration.fontPath = fontPath;
  integration.initialScale = scale;
  integration.maxTextureSize = kMaxTextureSize;
  integration.uploadFontAtlas = [&figures] {
    unsigned char* pixels = nullptr;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &figures.width, &figures.height);
    ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
  };
  const auto start = std::chrono::steady_clock::now();
  zarn::uiThemeInitialize(&integration);
  figures.buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ImGui::DestroyContext(context);
  return figures;
}

struct Usage {
  double launcher = -1.0;
  double server = -1.0;
};

/// Percent of one core used by the launcher and by the X server over the measuring time.
Usage measure(pid_t launcher, pid_t server) {
  const double launcherBefore = zarn::x11test::cpuSeconds(launcher);
  const double serverBefore = zarn::x11test::cpuSeconds(server);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kMeasureTime);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {100.0 * (zarn::x11test::cpuSeconds(launcher) - launcherBefore) / seconds,
          100.0 * (zarn::x11test::cpuSeconds(server) - serverBefore) / seconds};
}

void printMemory(const char* screen, const zarn::bench::Resident& resident) {
  const double own = resident.own() / kMiB;
  std::printf("  resident, %-16s %6.1f MiB apart from the driver's %5.1f MiB   aim <= %.0f MiB   %s\n", screen, own,
              resident.driver / kMiB, kMemoryAimMiB, verdict(own <= kMemoryAimMiB));
}

int fail(const char* what) {
  std::fprintf(stderr, "launcher_window: %s\n", what);
  return 1;
}

} // namespace

/// Measures the launcher built beside this benchmark, or the one given as the first argument (its font and
/// picture beside it), so that two builds can be compared.
int main(int argc, char** argv) {
  const fs::path executable = argc > 1 ? fs::path(argv[1]) : fs::path(ZARN_LAUNCHER_EXE);
  const fs::path built = executable.parent_path();

  std::printf("font atlas (one byte per texel), by display scale\n");
  for (int scale = 1; scale <= 4; ++scale) {
    const AtlasFigures atlas =
        atlasAt(static_cast<float>(scale), (fs::path(ZARN_LAUNCHER_EXE).parent_path() / "Roboto-Medium.ttf").string());
    const double mib = static_cast<double>(atlas.width) * static_cast<double>(atlas.height) / kMiB;
    const double aim = scale == 1 ? 4.0 : scale == 2 ? 16.0 : 0.0;
    std::printf("  scale %d: %5d x %-5d %6.2f MiB, built in %5.1f ms", scale, atlas.width, atlas.height, mib,
                atlas.buildSeconds * 1000.0);
    if (aim > 0.0) {
      std::printf("   aim <= %.0f MiB   %s", aim, verdict(mib <= aim));
    }
    std::printf("\n");
  }

  // A configured launcher in a folder of its own, so that the welcome screen with "Sign in" shows.
  const fs::path temp = fs::temp_directory_path() / ("zarn-bench-" + std::to_string(getpid()));
  const fs::path folder = temp / "launcher";
  fs::create_directories(folder);
  fs::create_directories(temp / "bin");
  for (const char* name : {"Roboto-Medium.ttf", "background.png"}) {
    fs::copy_file(built / name, folder / name);
  }
  fs::copy_file(executable, folder / "zarn-launcher");
  std::ofstream(folder / "launcher_config.json") << R"({"google_client_id": "c", "google_client_secret": "s"})";
  std::ofstream(temp / "bin" / "xdg-open") << "#!/bin/sh\nexit 0\n";
  fs::permissions(temp / "bin" / "xdg-open", fs::perms::owner_all);

  {
    zarn::x11test::XvfbServer xvfb;
    std::string error;
    if (!xvfb.start(error)) {
      return fail(error.c_str());
    }
    zarn::x11test::X11Client x(xvfb.display());
    if (!x.connected()) {
      return fail("no connection to Xvfb");
    }
    ChildProcess launcher;
    const auto started = std::chrono::steady_clock::now();
    launcher.start({(folder / "zarn-launcher").string()},
                   {{"DISPLAY", xvfb.display()},
                    {"HOME", temp.string()},
                    {"XDG_CONFIG_HOME", (temp / "config").string()},
                    {"XDG_RUNTIME_DIR", temp.string()},
                    {"PATH", (temp / "bin").string() + ":/usr/bin:/bin"}});
    const unsigned long window = x.waitForWindow("ZARN Launcher", 60s);
    if (!window) {
      return fail("the launcher's window did not appear");
    }
    // The first frame shows the card in the corner, still under the start-up fade to the background; before it
    // the window holds none of these colours.
    double firstFrame = -1.0;
    while (firstFrame < 0.0 && std::chrono::steady_clock::now() - started < 60s) {
      const auto corner = x.pixel(window, 4, 4);
      if (corner && themeGrey(*corner)) {
        firstFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    std::this_thread::sleep_for(kSettleTime);
    const Usage idle = measure(launcher.pid(), xvfb.serverPid());
    const zarn::bench::Resident idleMemory = zarn::bench::residentMemory(launcher.pid());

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
    x.click(window, column, buttonTop + 10);
    std::this_thread::sleep_for(kSettleTime);
    const Usage spinner = measure(launcher.pid(), xvfb.serverPid());
    const zarn::bench::Resident spinnerMemory = zarn::bench::residentMemory(launcher.pid());

    std::printf("the launcher under Xvfb at scale 1\n");
    std::printf("  first frame:       %6.3f s after start                       aim <= %.2f s   %s\n", firstFrame,
                kFirstFrameAimSeconds, verdict(firstFrame >= 0.0 && firstFrame <= kFirstFrameAimSeconds));
    std::printf("  CPU, idle window:  %6.2f %% of a core (Xvfb's own %6.2f %%)   aim <= %.1f %%   %s\n", idle.launcher,
                idle.server, kIdleAimPercent, verdict(idle.launcher <= kIdleAimPercent));
    std::printf("  CPU, spinner:      %6.2f %% of a core (Xvfb's own %6.2f %%)   aim <= %.1f %%   %s\n",
                spinner.launcher, spinner.server, kSpinnerAimPercent, verdict(spinner.launcher <= kSpinnerAimPercent));
    printMemory("idle window:", idleMemory);
    printMemory("spinner:", spinnerMemory);
    launcher.kill(SIGTERM);
    launcher.waitForExit(30s);
  }
  std::error_code ec;
  fs::remove_all(temp, ec);
  return 0;
}

#else

#include <cstdio>

int main() {
  std::puts("launcher_window: the launcher executable or Xlib is not part of this build");
  return 0;
}

#endif
