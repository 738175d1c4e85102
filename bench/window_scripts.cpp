// What text in other scripts costs the launcher's window, each figure next to its aim: resident memory apart from
// the GL driver with Latin names and with Chinese, Japanese and Korean ones, and the UI thread's time for each new
// character, at display scales 1 and 2; then a session that scrolls through 500 projects whose names hold 5,000
// distinct Chinese characters, against the same list in Latin letters: whether every character was drawn, the
// worst frame and the memory; then one screen of long names and paths in distinct Chinese characters at scales 1
// to 4, in the default window and in one as large as the screen: whether every character in sight was drawn, and
// from the frame after it first showed, the worst frame, and the share of a core once the window is at rest. The
// signed-in application runs in a real window on a private Xvfb server, its frame
// loop driven here; each window lives in a process of its own, so that one's memory does not count in the other's.
#include "support/ResidentMemory.h"
#include "support/SignedInWindow.h"
#include "ui/LauncherApp.h"
#include "ui/host/GlyphPlaceholder.h"
#include "ui/host/UiHost.h"
#include "ui/host/UiTheme.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using namespace zarn::bench;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kMemoryAimMiB = 12.0;
constexpr double kSessionMemoryAimMiB = 24.0;
/// The session's list: this many projects of this many distinct characters each.
constexpr int kSessionProjects = 500;
constexpr int kCharactersPerName = 10;
/// Rows the session's list moves each step, about what a turn of the mouse wheel moves it.
constexpr int kRowsPerStep = 3;
constexpr double kStallAimMs = 50.0;
/// A window at rest sleeps until something happens: a thousandth of a core at most.
constexpr double kRestShareAim = 0.001;
constexpr int kNewCharacters = 40;
/// How far to type on for the frame in which the glyph band grows.
constexpr int kGrowthSearchCharacters = 2000;
/// How long one window's process may take.
constexpr auto kChildBound = 600s;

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

/// The `k`th of the session's 5,000 distinct Chinese characters, as UTF-8; the Latin list puts a letter in its
/// place.
std::string sessionCharacter(int k, bool cjk) {
  char utf8[5] = {};
  ImTextCharToUtf8(utf8, cjk ? 0x4E00 + static_cast<unsigned>(k) : static_cast<unsigned>('a' + k % 26));
  return utf8;
}

/// One window: `cjk` names or Latin ones at `scale`. Writes "memory-bytes [frame-ms glyph-ms drawn-next]..." to
/// `results`; the characters are typed only with CJK names.
int runWindow(int scale, bool cjk, const fs::path& results) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.emplace_back(cjk ? kCjkNames[i] : kLatinNames[i]);
  }
  SignedInWindow window;
  if (!window.open(scale, inFoldersOfTheirNames(names), cjk ? "王小明" : "Dana Whitfield")) {
    return 1;
  }
  zarn::LauncherApp& app = *window.app;
  std::ofstream out(results);
  out << zarn::bench::residentMemory(getpid()).own();

  if (cjk) {
    // One new character a frame into the search field; the frame after it draws its glyph.
    ImFont* fieldFont = zarn::uiThemeFont(13);
    for (int k = 0; k <= kNewCharacters; ++k) {
      if (k < kNewCharacters) {
        std::strcat(app.searchText, newIdeograph(k).c_str());
      }
      window.frame();
      if (k > 0) {
        unsigned int previous = 0;
        ImTextCharFromUtf8(&previous, newIdeograph(k - 1).c_str(), nullptr);
        const ImFontGlyph* glyph = fieldFont->FindGlyphNoFallback(static_cast<ImWchar>(previous));
        const bool drawn = glyph && !zarn::theme::isPlaceholder(*glyph);
        out << ' ' << window.frameMs << ' ' << window.glyphMs << ' ' << drawn;
      }
    }
    // On, a character a frame, until the band is full and grows: the one frame that pays for the room.
    out << "\ngrowth";
    const int height = ImGui::GetIO().Fonts->TexHeight;
    for (int k = kNewCharacters; k < kGrowthSearchCharacters; ++k) {
      std::strcpy(app.searchText, newIdeograph(k).c_str());
      window.frame();
      if (ImGui::GetIO().Fonts->TexHeight != height) {
        out << ' ' << k + 1 << ' ' << window.frameMs << ' ' << window.glyphMs;
        break;
      }
    }
  }
  out << '\n';
  return 0;
}

/// The window whose vertical scroll goes furthest: the project list.
ImGuiWindow* projectList() {
  ImGuiWindow* list = nullptr;
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (!list || window->ScrollMax.y > list->ScrollMax.y) {
      list = window;
    }
  }
  return list;
}

/// What the last frame drew of the characters beyond the base ranges: which ones with their glyphs, and how many
/// times a placeholder or the fallback glyph ("?") stood in for one.
struct DrawnCharacters {
  std::set<unsigned int> drawn;
  int missing = 0;
};

DrawnCharacters drawnCharacters() {
  std::map<std::pair<float, float>, unsigned int> byCorner;
  std::set<std::pair<float, float>> fallbacks;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible && !zarn::theme::isPlaceholder(glyph) && glyph.Codepoint > 0x17F) {
        byCorner.emplace(std::make_pair(glyph.U0, glyph.V0), glyph.Codepoint);
      }
    }
    if (font->FallbackGlyph) {
      fallbacks.emplace(font->FallbackGlyph->U0, font->FallbackGlyph->V0);
    }
  }
  DrawnCharacters characters;
  int placeholderCorners = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int n = 0; data && n < data->CmdListsCount; ++n) {
    const ImVector<ImDrawVert>& vertices = data->CmdLists[n]->VtxBuffer;
    for (int i = 0; i < vertices.Size; ++i) {
      const std::pair<float, float> corner(vertices[i].uv.x, vertices[i].uv.y);
      if (zarn::theme::placeholderAt(vertices[i].uv)) {
        ++placeholderCorners;
      } else if (fallbacks.count(corner) > 0) {
        ++characters.missing;
      } else if (const auto found = byCorner.find(corner); found != byCorner.end()) {
        characters.drawn.insert(found->second);
      }
    }
  }
  // A placeholder's four corners are alike.
  characters.missing += placeholderCorners / 4;
  return characters;
}

/// One session: 500 projects whose names hold 5,000 distinct Chinese characters (or Latin letters in their place),
/// scrolled through a few rows a frame. Writes "memory-bytes drawn missing worst-frame-ms worst-glyph-ms frames".
int runSession(int scale, bool cjk, const fs::path& results) {
  std::vector<std::string> names;
  for (int p = 0; p < kSessionProjects; ++p) {
    std::string name;
    for (int c = 0; c < kCharactersPerName; ++c) {
      name += sessionCharacter(p * kCharactersPerName + c, cjk);
    }
    // Latin names are told apart by their number, as the ideographs tell theirs apart.
    names.push_back(cjk ? name : name + " " + std::to_string(p));
  }
  SignedInWindow window;
  if (!window.open(scale, inFoldersOfTheirNames(names), cjk ? "王小明" : "Dana Whitfield")) {
    return 1;
  }
  // The rows shown before the list moves count too.
  DrawnCharacters shown = drawnCharacters();
  std::set<unsigned int> drawn = std::move(shown.drawn);
  int missing = shown.missing;
  double worstFrame = 0.0;
  double worstGlyph = 0.0;
  int frames = 0;
  const float step = kRowsPerStep * zarn::uiThemePx(62.0f);
  for (bool atEnd = false; !atEnd;) {
    ImGuiWindow* list = projectList();
    atEnd = list->Scroll.y >= list->ScrollMax.y;
    ImGui::SetScrollY(list, std::min(list->Scroll.y + step, list->ScrollMax.y));
    // The frame that shows the new rows, then the one that must draw each of their characters.
    for (int i = 0; i < 2; ++i) {
      window.frame();
      worstFrame = std::max(worstFrame, window.frameMs);
      worstGlyph = std::max(worstGlyph, window.glyphMs);
      ++frames;
    }
    const DrawnCharacters characters = drawnCharacters();
    drawn.insert(characters.drawn.begin(), characters.drawn.end());
    missing += characters.missing;
  }
  const auto session = std::count_if(drawn.begin(), drawn.end(), [](unsigned int c) {
    return c >= 0x4E00 && c < 0x4E00 + kSessionProjects * kCharactersPerName;
  });
  std::ofstream(results) << zarn::bench::residentMemory(getpid()).own() << ' ' << session << ' ' << missing << ' '
                         << worstFrame << ' ' << worstGlyph << ' ' << frames << '\n';
  return 0;
}

/// One screen's projects: ten names of 70 distinct Chinese characters, each in a path of four folders of 20.
constexpr int kScreenProjects = 10;
constexpr int kScreenNameCharacters = 70;
constexpr int kScreenFolders = 4;
constexpr int kScreenFolderCharacters = 20;
/// How long the window is watched once at rest.
constexpr auto kRestWatch = 3s;

/// Writes `image` as a binary PPM.
void writePpm(const zarn::x11test::Image& image, const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  for (const zarn::x11test::Rgb& pixel : image.pixels) {
    out.put(static_cast<char>(pixel.r)).put(static_cast<char>(pixel.g)).put(static_cast<char>(pixel.b));
  }
}

/// One screen of long names at `scale` in the default window or one `screenSized`. Writes "distinct-drawn
/// stand-ins-at-the-end longest-run-of-frames-with-stand-ins worst-frame-ms worst-glyph-ms cpu-share-at-rest
/// frames-at-rest window-width window-height"; with ZARN_BENCH_SHOTS set, a picture of the window (PPM)
/// into that folder.
std::vector<ListedProject> screenOfLongNames() {
  std::vector<ListedProject> projects;
  int next = 0;
  for (int p = 0; p < kScreenProjects; ++p) {
    ListedProject project;
    for (int c = 0; c < kScreenNameCharacters; ++c) {
      project.name += sessionCharacter(next++, true);
    }
    for (int f = 0; f < kScreenFolders; ++f) {
      std::string folder;
      for (int c = 0; c < kScreenFolderCharacters; ++c) {
        folder += sessionCharacter(next++, true);
      }
      project.folder /= folder;
    }
    projects.push_back(std::move(project));
  }
  return projects;
}

int runScreen(int scale, bool screenSized, const fs::path& results) {
  const std::vector<ListedProject> projects = screenOfLongNames();
  SignedInWindow window;
  // From the first frame that shows a stand-in, how many frames in a row do.
  int run = 0;
  int longestRun = 0;
  double worstFrame = 0.0;
  double worstGlyph = 0.0;
  window.afterFrame = [&] {
    worstFrame = std::max(worstFrame, window.frameMs);
    worstGlyph = std::max(worstGlyph, window.glyphMs);
    run = drawnCharacters().missing > 0 ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
  };
  if (!window.open(scale, projects, "王小明", screenSized ? kScreenSize : WindowSize{})) {
    return 1;
  }
  window.afterFrame = nullptr;
  const DrawnCharacters shown = drawnCharacters();
  const auto [share, restFrames] = window.rest(kRestWatch);
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  if (const char* shots = getenv("ZARN_BENCH_SHOTS")) {
    if (const std::optional<zarn::x11test::Image> image = window.capture()) {
      const std::string name =
          "screen-scale" + std::to_string(scale) + (screenSized ? "-screen" : "-default") + ".ppm";
      writePpm(*image, fs::path(shots) / name);
    }
  }
  std::ofstream(results) << shown.drawn.size() << ' ' << shown.missing << ' ' << longestRun << ' ' << worstFrame
                         << ' ' << worstGlyph << ' ' << share << ' ' << restFrames << ' ' << size.x
                         << ' ' << size.y << '\n';
  return 0;
}

/// The lists the window is left at rest with, at scale 1.
constexpr const char* kRestLists[] = {"empty", "twelve", "long-default", "long-screen", "ten-thousand"};
/// The longest list left at rest: the window looks only at the rows in view.
constexpr int kLongListProjects = 10000;
constexpr auto kLongRestWatch = 60s;

/// The window left at rest with one of `kRestLists`. Writes "cpu-share-at-rest frames-at-rest
/// process-cpu-share-at-rest".
int runRest(const std::string& list, const fs::path& results) {
  std::vector<ListedProject> projects;
  if (list == "twelve") {
    std::vector<std::string> names(std::begin(kLatinNames), std::end(kLatinNames));
    names.insert(names.end(), {"Glass Harbour", "Winter Orchard"});
    projects = inFoldersOfTheirNames(names);
  } else if (list.starts_with("long")) {
    projects = screenOfLongNames();
  } else if (list == "ten-thousand") {
    std::vector<std::string> names;
    for (int i = 0; i < kLongListProjects; ++i) names.push_back("Project " + std::to_string(i));
    projects = inFoldersOfTheirNames(names);
  }
  SignedInWindow window;
  if (!window.open(1, projects, "Dana Whitfield", list == "long-screen" ? kScreenSize : WindowSize{})) {
    return 1;
  }
  const auto [share, frames] = window.rest(kLongRestWatch);
  std::ofstream(results) << share << ' ' << frames << ' ' << window.processRestShare << '\n';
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

const char* verdict(bool met) { return met ? "ok" : "MISSED"; }

/// Runs `mode` ("--window", "--session" or "--screen") in a process of its own; the lines it wrote, none when it
/// failed. `variant` is "cjk" or "latin", or for a screen "default" or "screen".
std::vector<std::string> runChild(const char* mode, int scale, const char* variant) {
  return runInChild({mode, std::to_string(scale), variant}, kChildBound);
}

Figures measured(int scale, bool cjk) {
  Figures figures;
  const std::vector<std::string> lines = runChild("--window", scale, cjk ? "cjk" : "latin");
  if (lines.empty()) {
    return figures;
  }
  std::istringstream typed(lines[0]);
  typed >> figures.memory;
  double frameMs = 0.0;
  double glyphMs = 0.0;
  int drawn = 0;
  while (typed >> frameMs >> glyphMs >> drawn) {
    figures.frameMs.push_back(frameMs);
    figures.glyphMs.push_back(glyphMs);
    figures.drawnNext += drawn;
  }
  if (lines.size() > 1) {
    std::istringstream growth(lines[1]);
    std::string label;
    growth >> label >> figures.growthAfter >> figures.growthFrameMs >> figures.growthGlyphMs;
  }
  return figures;
}

struct SessionFigures {
  double memory = -1.0;
  int drawn = 0;
  int missing = 0;
  double worstFrameMs = 0.0;
  double worstGlyphMs = 0.0;
  int frames = 0;
};

SessionFigures measuredSession(int scale, bool cjk) {
  SessionFigures figures;
  const std::vector<std::string> lines = runChild("--session", scale, cjk ? "cjk" : "latin");
  if (!lines.empty()) {
    std::istringstream(lines[0]) >> figures.memory >> figures.drawn >> figures.missing >> figures.worstFrameMs >>
        figures.worstGlyphMs >> figures.frames;
  }
  return figures;
}

void reportSession(int scale) {
  const SessionFigures latin = measuredSession(scale, false);
  const SessionFigures cjk = measuredSession(scale, true);
  if (latin.memory < 0.0 || cjk.memory < 0.0) {
    std::printf("  scale %d: a session did not finish\n", scale);
    return;
  }
  const int characters = kSessionProjects * kCharactersPerName;
  std::printf("  scale %d: distinct Chinese characters drawn with their glyphs: %d of %d; stand-ins (\"?\" or none)"
              " in frames that must draw them: %d (Latin list %d)   %s\n",
              scale, cjk.drawn, characters, cjk.missing, latin.missing,
              verdict(cjk.drawn == characters && cjk.missing == 0));
  std::printf("  scale %d: worst of %d frames, Chinese %5.1f ms (of which glyphs %5.1f ms), Latin %5.1f ms"
              "   aim <= %.0f ms   %s\n",
              scale, cjk.frames, cjk.worstFrameMs, cjk.worstGlyphMs, latin.worstFrameMs, kStallAimMs,
              verdict(cjk.worstFrameMs <= kStallAimMs));
  const double extra = (cjk.memory - latin.memory) / kMiB;
  std::printf("  scale %d: resident apart from the driver at the end, Latin %6.1f MiB, Chinese %6.1f MiB: %+5.1f MiB"
              "   aim <= %.0f MiB   %s\n",
              scale, latin.memory / kMiB, cjk.memory / kMiB, extra, kSessionMemoryAimMiB,
              verdict(extra <= kSessionMemoryAimMiB));
}

void reportScreen(int scale, bool screenSized) {
  const std::vector<std::string> lines = runChild("--screen", scale, screenSized ? "screen" : "default");
  const char* window = screenSized ? "screen-sized" : "default";
  if (lines.empty()) {
    std::printf("  scale %d, %s window: did not finish\n", scale, window);
    return;
  }
  std::size_t drawn = 0;
  int missing = 0;
  int longestRun = 0;
  double worstFrame = 0.0;
  double worstGlyph = 0.0;
  double share = 0.0;
  int restFrames = 0;
  double width = 0.0;
  double height = 0.0;
  std::istringstream(lines[0]) >> drawn >> missing >> longestRun >> worstFrame >> worstGlyph >> share >> restFrames >>
      width >> height;
  std::printf("  scale %d, %s window (%.0f x %.0f): %zu distinct characters drawn, stand-ins at rest %d, frames in a"
              " row with stand-ins %d (aim <= 1)   %s\n",
              scale, window, width, height, drawn, missing, longestRun, verdict(missing == 0 && longestRun <= 1));
  std::printf("  scale %d, %s window: worst frame %6.1f ms (glyphs into the atlas at most %5.1f ms); at rest %5.2f %%"
              " of a core, %d frames in %lld s   %s\n",
              scale, window, worstFrame, worstGlyph, share * 100.0, restFrames,
              static_cast<long long>(kRestWatch.count()), verdict(share <= kRestShareAim));
}

void reportRest(const char* list) {
  const std::vector<std::string> lines = runChild("--rest", 1, list);
  double share = 0.0;
  int frames = 0;
  double processShare = 0.0;
  if (lines.empty() || !(std::istringstream(lines[0]) >> share >> frames >> processShare)) {
    std::printf("  %-12s did not finish\n", list);
    return;
  }
  std::printf("  %-12s %6.3f %% of a core, %3d frames   aim <= %.1f %%   %s\n", list, share * 100.0, frames,
              kRestShareAim * 100.0, verdict(share <= kRestShareAim));
  std::printf("  %-12s whole process %6.3f %% of a core   aim <= %.1f %%   %s\n", list, processShare * 100.0,
              kRestShareAim * 100.0, verdict(processShare <= kRestShareAim));
}

void reportScripts() {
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
  std::printf("a session scrolling through %d projects named with %d distinct Chinese characters, under Xvfb\n",
              kSessionProjects, kSessionProjects * kCharactersPerName);
  for (int scale = 1; scale <= 2; ++scale) {
    reportSession(scale);
  }
  std::printf("one screen of %d names of %d distinct Chinese characters in paths of %d folders of %d, under Xvfb\n",
              kScreenProjects, kScreenNameCharacters, kScreenFolders, kScreenFolderCharacters);
  for (int scale = 1; scale <= 4; ++scale) {
    for (const bool screenSized : {false, true}) {
      reportScreen(scale, screenSized);
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--window") {
    return runWindow(std::stoi(argv[2]), std::string(argv[3]) == "cjk", argv[4]);
  }
  if (argc == 5 && std::string(argv[1]) == "--session") {
    return runSession(std::stoi(argv[2]), std::string(argv[3]) == "cjk", argv[4]);
  }
  if (argc == 5 && std::string(argv[1]) == "--screen") {
    return runScreen(std::stoi(argv[2]), std::string(argv[3]) == "screen", argv[4]);
  }
  if (argc == 5 && std::string(argv[1]) == "--rest") {
    return runRest(argv[3], argv[4]);
  }
  // "--at-rest" measures only the window left at rest.
  const bool onlyAtRest = argc == 2 && std::string(argv[1]) == "--at-rest";
  if (!onlyAtRest) reportScripts();
  std::printf("the signed-in window left at rest for %lld s at scale 1, under Xvfb\n",
              static_cast<long long>(kLongRestWatch.count()));
  for (const char* list : kRestLists) {
    reportRest(list);
  }
  return 0;
}

