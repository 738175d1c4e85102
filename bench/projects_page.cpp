// One headless frame of the Projects page for 100, 10,000 and 100,000 stored projects: with no search, with a
// two-word search and ordered by editor version. Prints the time per frame and how it grows against n log n.
// Aim: 10,000 projects under 2 ms a frame on one core.
#include "HeadlessUi.h"

#include "ui/LauncherApp.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kSizes[] = {100, 10'000, 100'000};
constexpr double kAimMilliseconds = 2.0;
constexpr int kAimSize = 10'000;
constexpr auto kMeasureTime = std::chrono::milliseconds(700);
constexpr int kMinimumFrames = 10;

struct Scenario {
  const char* label;
  const char* search;
  zarn::ProjectSortColumn column;
};

constexpr Scenario kScenarios[] = {
    {"no search", "", zarn::ProjectSortColumn::None},
    {"two-word search", "  Game 7 ", zarn::ProjectSortColumn::None},
    {"sort by editor version", "", zarn::ProjectSortColumn::EditorVersion},
};

/// A user's list as the store keeps it: newest first, mixed platforms and editor versions, some without.
zarn::ProjectList makeProjects(int count) {
  constexpr const char* kKinds[] = {"Game", "Demo", "Prototype", "Sandbox", "Tools"};
  constexpr const char* kVersions[] = {"", "2023.4", "ZARN 2024.1", "", "2024.2 beta", "1.9"};
  constexpr const char* kPlatforms[] = {"", "Linux x86_64", "Windows x86_64", "Android arm64"};
  zarn::ProjectList projects(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    zarn::ProjectRecord& record = projects[static_cast<std::size_t>(i)];
    // Spreads the ids so that they do not follow list order. For example, i = 1 gives 7919 and i =
    // 13 gives 102947 % 100003 = 2944. For i up to 100,000 the product stays below about 792
    // million, which fits in an int.
    const std::string id = std::to_string((i * 7919) % 100'003);
    record.name = std::string(kKinds[i % 5]) + " " + id;
    record.path = "/home/dev/Projects/" + std::string(kKinds[(i / 5) % 5]) + "/" + id + "/" + id + ".telvorproj";
    record.editorVersion = kVersions[i % 6];
    record.targetPlatform = kPlatforms[i % 4];
    // Decreases with i, so index 0 has the largest lastOpened value and the list is built newest
    // first.
    record.lastOpened = 1'700'000'000 - i;
    // Every eleventh project is a favourite, starting with index 0.
    record.favorite = i % 11 == 0;
  }
  return projects;
}

double millisecondsPerFrame(zarn::test::HeadlessUi& ui, zarn::LauncherApp& app) {
  const auto draw = [&] { app.drawProjectsPage(); };
  // One untimed frame comes first, so the cost of the first draw after the list or search changes
  // stays out of the average.
  ui.windowFrame(draw);
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double, std::milli> spent{};
  // Runs at least 10 frames and at least 700 ms, whichever takes longer. Fast sizes therefore run
  // many frames, and slow ones still give an average over ten.
  while (frames < kMinimumFrames || spent < kMeasureTime) {
    ui.windowFrame(draw);
    ++frames;
    spent = std::chrono::steady_clock::now() - start;
  }
  return spent.count() / frames;
}

// For example, nLogN(100) is about 664 and nLogN(10,000) is about 132,877, a factor of about 200.
double nLogN(int n) { return n * std::log2(static_cast<double>(n)); }

} // namespace

int main() {
  // Includes the process id so that concurrent runs each get their own folder.
  const fs::path temp = fs::temp_directory_path() / ("zarn-projects-bench-" + std::to_string(getpid()));
  fs::create_directories(temp / "launcher");
  // Moves the XDG configuration folder under the temporary folder before the app is built, so
  // whatever the app stores there is removed at the end.
  setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);

  int exitCode = 0;
  {
    zarn::test::HeadlessUi ui;
    zarn::LauncherAppOptions options;
    options.launcherFolder = (temp / "launcher").string();
    zarn::LauncherApp app(options);

    std::printf("Projects page, milliseconds per headless frame (one core)\n");
    std::printf("%-24s %10s %10s %10s   growth / n log n: 100->10k  10k->100k\n", "", "100", "10,000", "100,000");
    for (const Scenario& scenario : kScenarios) {
      double times[std::size(kSizes)] = {};
      for (std::size_t s = 0; s < std::size(kSizes); ++s) {
        app.settings->setProjects(makeProjects(kSizes[s]));
        // snprintf truncates a search longer than the searchText buffer and always terminates it.
        std::snprintf(app.searchText, sizeof app.searchText, "%s", scenario.search);
        app.sortColumn = scenario.column;
        times[s] = millisecondsPerFrame(ui, app);
        if (kSizes[s] == kAimSize && times[s] >= kAimMilliseconds) {
          // Only the 10,000-project size is checked against the aim. A miss sets exit code 2 but
          // the remaining sizes and scenarios are still measured and printed.
          exitCode = 2;
        }
      }
      // Each growth figure is the time ratio divided by the n log n ratio. From 100 to 10,000,
      // 1.00 means the frame time grew about 200-fold, exactly as n log n does.
      std::printf("%-24s %10.3f %10.3f %10.3f   %26.2f %10.2f\n", scenario.label, times[0], times[1], times[2],
                  (times[1] / times[0]) / (nLogN(kSizes[1]) / nLogN(kSizes[0])),
                  (times[2] / times[1]) / (nLogN(kSizes[2]) / nLogN(kSizes[1])));
    }
    std::printf("aim: 10,000 projects under %.1f ms a frame; growth at most 1.0 times n log n\n", kAimMilliseconds);
  }
  std::error_code ec;
  fs::remove_all(temp, ec);
  return exitCode;
}
