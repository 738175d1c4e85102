// What text in other scripts costs the launcher's window, each figure next to its aim: resident memory apart from
// the GL driver with Latin names and with Chinese, Japanese and Korean ones, and the UI thread's time for each new
// character, at display scales 1 and 2. The signed-in application runs in a real window on a private Xvfb server,
// its frame loop driven here; each window lives in a process of its own, so that one's memory does not count in
// the other's.
#include "LocalEndpoints.h"
#include "X11Session.h"
#include "devtls/ThrowawayCa.h"
#include "identity_provider/IdentityProvider.h"
#include "state/LauncherSettings.h"
#include "support/ResidentMemory.h"
#include "ui/LauncherApp.h"
#include "ui/host/UiHost.h"
#include "ui/host/UiTheme.h"

#include <imgui.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kMemoryAimMiB = 12.0;
constexpr double kStallAimMs = 50.0;
constexpr int kNewCharacters = 40;
/// How far to type on for the frame in which the glyph band grows.
constexpr int kGrowthSearchCharacters = 2000;
constexpr auto kBound = 60s;
/// Frames drawn once the names are on screen, before memory is read: every glyph asked for is in by then.
constexpr int kSettleFrames = 30;
const char* const kRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf";

const char* const kLatinNames[] = {"Lighthouse Quay", "Northern Lights", "Harbour Town",  "Desert Run",
                                   "Frozen Keep",     "Paper Planes",    "Iron Orchard",  "Silent Valley",
                                   "Copper Coast",    "Tidewater"};
const char* const kCjkNames[] = {"灯塔码头", "北极光之旅", "港口小镇", "沙漠奔跑", "冰封要塞",
                                 "紙飛行機の冒険", "鉄の果樹園", "静かな谷", "구리 해안", "바닷물 이야기"};

/// The `k`th of a run of ideographs that none of the names holds, as UTF-8.
std::string newIdeograph(int k) {
  char utf8[5] = {};
  ImTextCharToUtf8(utf8, 0x5B00 + static_cast<unsigned>(k) * 7);
  return utf8;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// One window: `cjk` names or Latin ones at `scale`. Writes "memory-bytes [frame-ms glyph-ms drawn-next]..." to
/// `results`; the characters are typed only with CJK names.
int runWindow(int scale, bool cjk, const fs::path& results) {
  char folderTemplate[] = "/tmp/zarn-bench-scripts-XXXXXX";
  const fs::path temp = mkdtemp(folderTemplate);
  zarn::x11test::XvfbServer xvfb;
  std::string error;
  if (!xvfb.start(error, 1400 * scale, 900 * scale)) {
    std::fprintf(stderr, "window_scripts: %s\n", error.c_str());
    return 1;
  }
  zarn::x11test::X11Client(xvfb.display()).setDisplayScale(scale);
  zarn::devtls::TlsFiles tls;
  if (!zarn::devtls::createThrowawayCa(temp / "ca", tls, error)) {
    std::fprintf(stderr, "window_scripts: %s\n", error.c_str());
    return 1;
  }
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SSL_CERT_FILE", tls.caCertificate.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
  unsetenv("TELVOR_DIR");

  zarn::identity::ProviderAccount account;
  account.userName = cjk ? "王小明" : "Dana Whitfield";
  zarn::identity::IdentityProvider provider(tls, account);
  std::ofstream(temp / "launcher_config.json") << "{\"google_client_id\": \"" << account.clientId
                                                << "\", \"google_client_secret\": \"" << account.clientSecret
                                                << "\"}";
  zarn::LauncherSettings settings;
  settings.setRefreshToken(provider.issueRefreshToken());
  zarn::ProjectList projects;
  for (int i = 0; i < 10; ++i) {
    zarn::ProjectRecord project;
    project.name = cjk ? kCjkNames[i] : kLatinNames[i];
    const fs::path folder = temp / "projects" / project.name;
    fs::create_directories(folder);
    project.path = (folder / (project.name + ".telvorproj")).string();
    std::ofstream(project.path).flush();
    project.lastOpened = 100 - i;
    projects.push_back(project);
  }
  settings.setProjects(projects);
  settings.save();

  zarn::LauncherAppOptions options;
  options.launcherFolder = temp.string();
  options.signInEndpoints = zarn::test::localEndpoints(provider.port());
  zarn::LauncherApp app(options);
  zarn::UiHostDesc desc;
  desc.title = "ZARN Launcher";
  desc.width = 1180;
  desc.height = 740;
  desc.fontPath = kRoboto;
  zarn::UiHost host;
  if (!host.initialize(desc, &error)) {
    std::fprintf(stderr, "window_scripts: %s\n", error.c_str());
    return 1;
  }
  zarn::uiThemeInitialize(host.integration);
  // The glyphs are drawn into the atlas before a frame begins; that part of each frame is timed on its own.
  double glyphSeconds = 0.0;
  const std::function<void()> prepare = host.integration->beforeNewFrame;
  host.integration->beforeNewFrame = [&] {
    const auto start = std::chrono::steady_clock::now();
    prepare();
    glyphSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const auto frame = [&] {
    host.beginFrame();
    zarn::uiThemeSetScale(host.dpiScale());
    zarn::uiThemeTick(host.frameSeconds);
    zarn::uiThemeApplyStyle();
    app.drawFrame();
    float clear[4] = {};
    zarn::uiThemeBackgroundFloat(clear);
    host.presentFrame(clear);
  };

  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (app.signIn->state != zarn::SignInState::SignedIn && std::chrono::steady_clock::now() < deadline) {
    frame();
  }
  for (int i = 0; i < kSettleFrames; ++i) {
    frame();
  }
  std::ofstream out(results);
  out << zarn::bench::residentMemory(getpid()).own();

  if (cjk) {
    // One new character a frame into the search field; the frame after it draws its glyph.
    ImFont* fieldFont = zarn::uiThemeFont(13);
    for (int k = 0; k <= kNewCharacters; ++k) {
      if (k < kNewCharacters) {
        std::strcat(app.searchText, newIdeograph(k).c_str());
      }
      const auto start = std::chrono::steady_clock::now();
      frame();
      const double frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (k > 0) {
        unsigned int previous = 0;
        ImTextCharFromUtf8(&previous, newIdeograph(k - 1).c_str(), nullptr);
        const bool drawn = fieldFont->FindGlyphNoFallback(static_cast<ImWchar>(previous)) != nullptr;
        out << ' ' << frameSeconds * 1000.0 << ' ' << glyphSeconds * 1000.0 << ' ' << drawn;
      }
    }
    // On, a character a frame, until the band is full and grows: the one frame that pays for the room.
    out << "\ngrowth";
    const int height = ImGui::GetIO().Fonts->TexHeight;
    for (int k = kNewCharacters; k < kGrowthSearchCharacters; ++k) {
      std::strcpy(app.searchText, newIdeograph(k).c_str());
      const auto start = std::chrono::steady_clock::now();
      frame();
      const double frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (ImGui::GetIO().Fonts->TexHeight != height) {
        out << ' ' << k + 1 << ' ' << frameSeconds * 1000.0 << ' ' << glyphSeconds * 1000.0;
        break;
      }
    }
  }
  out << '\n';
  out.close();
  host.shutdown();
  std::error_code ec;
  fs::remove_all(temp, ec);
  return 0;
}

struct Figures {
  double memory = -1.0;
  std::vector<double> frameMs;
  std::vector<double> glyphMs;
  int drawnNext = 0;
  /// The frame in which the band grew: how many characters had been typed, its time and its glyph part.
  int growthAfter = -1;
  double growthFrameMs = 0.0;
  double growthGlyphMs = 0.0;
};

/// Runs one window in a process of its own.
Figures measured(int scale, bool cjk) {
  const fs::path results = fs::temp_directory_path() / ("zarn-bench-scripts-" + std::to_string(getpid()));
  zarn::x11test::ChildProcess child;
  child.start({fs::read_symlink("/proc/self/exe").string(), "--window", std::to_string(scale), cjk ? "cjk" : "latin",
               results.string()},
              {});
  Figures figures;
  if (child.waitForExit(std::chrono::milliseconds(180s)) != 0) {
    return figures;
  }
  std::ifstream in(results);
  std::string line;
  std::getline(in, line);
  std::istringstream typed(line);
  typed >> figures.memory;
  double frameMs = 0.0;
  double glyphMs = 0.0;
  int drawn = 0;
  while (typed >> frameMs >> glyphMs >> drawn) {
    figures.frameMs.push_back(frameMs);
    figures.glyphMs.push_back(glyphMs);
    figures.drawnNext += drawn;
  }
  std::getline(in, line);
  std::istringstream growth(line);
  std::string label;
  growth >> label >> figures.growthAfter >> figures.growthFrameMs >> figures.growthGlyphMs;
  fs::remove(results);
  return figures;
}

const char* verdict(bool met) { return met ? "ok" : "MISSED"; }

} // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--window") {
    return runWindow(std::stoi(argv[2]), std::string(argv[3]) == "cjk", argv[4]);
  }
  std::printf("the signed-in window with ten projects, under Xvfb\n");
  for (int scale = 1; scale <= 2; ++scale) {
    const Figures latin = measured(scale, false);
    const Figures cjk = measured(scale, true);
    if (latin.memory < 0.0 || cjk.memory < 0.0 || cjk.frameMs.empty()) {
      std::printf("  scale %d: a window did not finish\n", scale);
      continue;
    }
    const double extra = (cjk.memory - latin.memory) / kMiB;
    std::printf("  scale %d: resident apart from the driver, Latin names %6.1f MiB, CJK names %6.1f MiB: %+5.1f MiB"
                "   aim <= %.0f MiB   %s\n",
                scale, latin.memory / kMiB, cjk.memory / kMiB, extra, kMemoryAimMiB, verdict(extra <= kMemoryAimMiB));
    const double frameMedian = median(cjk.frameMs);
    const double frameWorst = *std::max_element(cjk.frameMs.begin(), cjk.frameMs.end());
    std::printf("  scale %d: frame that draws a new CJK character (of %zu): median %5.1f ms, worst %5.1f ms"
                "   aim <= %.0f ms   %s\n",
                scale, cjk.frameMs.size(), frameMedian, frameWorst, kStallAimMs,
                verdict(frameWorst <= kStallAimMs));
    std::printf("  scale %d:   of which the glyph into the atlas: median %5.2f ms, worst %5.2f ms\n", scale,
                median(cjk.glyphMs), *std::max_element(cjk.glyphMs.begin(), cjk.glyphMs.end()));
    std::printf("  scale %d: glyph drawn in the frame right after it was asked for: %d of %zu   %s\n", scale,
                cjk.drawnNext, cjk.frameMs.size(),
                verdict(cjk.drawnNext == static_cast<int>(cjk.frameMs.size())));
    if (cjk.growthAfter > 0) {
      std::printf("  scale %d: typing on, the glyph band grew at new character %d: that frame %5.1f ms, of which the"
                  " glyph %5.1f ms\n",
                  scale, cjk.growthAfter, cjk.growthFrameMs, cjk.growthGlyphMs);
    }
  }
  return 0;
}
