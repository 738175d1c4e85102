// Frames during an editor download: the signed-in window on the Installs page while a package of a few hundred MiB
// comes from the local update server, at full loopback speed and held to 1 Gbit/s. For each: frames begun a second
// and the share of a core of the UI thread and of the launcher's whole process while the package downloads, with
// the window woken by the update worker as the launcher runs, against the reference in the same run: the same
// download with the worker's wakes unheard and the window woken instead by a timer at the pace the progress is
// meant to get. Each window runs in a process of its own on a private Xvfb server; the update server runs here.
#include "devtls/ThrowawayCa.h"
#include "support/EditorFolder.h"
#include "support/SignedInWindow.h"
#include "update_server/PackageBuilder.h"
#include "update_server/UpdateServer.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace zarn;
using namespace zarn::bench;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kFileCount = 24;
constexpr std::size_t kFileSize = 25u << 20;
constexpr std::uint64_t kGigabitBytesPerSecond = 125'000'000;
constexpr int kRounds = 3;
/// The pace for what moves by itself on screen: the spinner and the progress.
constexpr double kFramesPerSecondAim = 20.0;
constexpr auto kChildBound = 300s;
/// Frames of the download left out of the count: the first ones draw the progress's texts anew.
constexpr int kSettleFrames = 10;

/// What one window did while its package downloaded.
struct Pace {
  double seconds = 0.0;
  int frames = 0;
  double threadCpu = 0.0;
  double processCpu = 0.0;

  double framesPerSecond() const { return frames / seconds; }
  Pace& operator+=(const Pace& other) {
    seconds += other.seconds;
    frames += other.frames;
    threadCpu += other.threadCpu;
    processCpu += other.processCpu;
    return *this;
  }
  double threadShare() const { return threadCpu / seconds; }
  double processShare() const { return processCpu / seconds; }
};

/// One window: installs from `manifestUrl`, woken by the worker or by the timer, and writes
/// "seconds frames ui-thread-cpu process-cpu" from the start of the `kSettleFrames`th frame that saw the download
/// under way to the start of the last one.
int runDownload(bool woken, const std::string& manifestUrl, const fs::path& authority, const fs::path& results) {
  AppSetup setup;
  setup.manifestUrl = manifestUrl;
  setup.alsoTrusted = authority;
  setup.prepare = [woken](LauncherApp& app) {
    app.currentPage = LauncherPage::Installs;
    // Started below, once the window has settled.
    app.updateCheckStarted = true;
    if (!woken) app.updateManager->setChangeListener({});
  };
  SignedInWindow window;
  if (!window.open(1, {}, "Dana Whitfield", {}, setup)) return 1;
  EditorUpdateManager& manager = *window.app->updateManager;
  std::atomic<bool> over{false};
  std::thread timer([&] {
    while (!woken && !over.load()) {
      window.app->windowWake.request();
      std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / kFramesPerSecondAim));
    }
  });
  manager.checkForUpdates();

  int downloadFrames = 0;
  auto start = std::chrono::steady_clock::now();
  double startCpu = 0.0;
  double startProcessCpu = 0.0;
  Pace pace;
  const auto deadline = start + kChildBound;
  while (std::chrono::steady_clock::now() < deadline) {
    window.frameOnWindowsTerms();
    const EditorUpdateState state = manager.state();
    if (state == EditorUpdateState::Checking || state == EditorUpdateState::Idle) continue;
    if (state != EditorUpdateState::Downloading) break;
    ++downloadFrames;
    if (downloadFrames == kSettleFrames) {
      start = window.lastFrameStart();
      startCpu = window.lastFrameStartCpu();
      startProcessCpu = processCpuSeconds();
    } else if (downloadFrames > kSettleFrames) {
      ++pace.frames;
      pace.seconds = std::chrono::duration<double>(window.lastFrameStart() - start).count();
      pace.threadCpu = window.lastFrameStartCpu() - startCpu;
      pace.processCpu = processCpuSeconds() - startProcessCpu;
    }
  }
  over.store(true);
  timer.join();
  if (pace.frames == 0) return 1;
  std::ofstream(results) << pace.seconds << ' ' << pace.frames << ' ' << pace.threadCpu << ' ' << pace.processCpu
                         << '\n';
  return 0;
}

bool measured(bool woken, const std::string& manifestUrl, const fs::path& authority, Pace& pace) {
  const std::vector<std::string> lines =
      runInChild({"--download", woken ? "worker" : "timer", manifestUrl, authority.string()}, kChildBound);
  return !lines.empty() &&
         static_cast<bool>(std::istringstream(lines[0]) >> pace.seconds >> pace.frames >> pace.threadCpu >>
                           pace.processCpu);
}

const char* verdict(bool met) { return met ? "ok" : "MISSED"; }

void report(const char* label, const Pace& pace) {
  std::printf("  %-44s %5.2f s  %7.1f frames/s  UI thread %6.2f %%  process %6.1f %%\n", label, pace.seconds,
              pace.framesPerSecond(), pace.threadShare() * 100.0, pace.processShare() * 100.0);
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--download") {
    return runDownload(std::string(argv[2]) == "worker", argv[3], argv[4], argv[5]);
  }
  char pattern[] = "/tmp/zarn-bench-download-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  std::string error;
  devtls::TlsFiles tls;
  updateserver::PublishedPackage package;
  const fs::path zip = work / "editor.zip";
  if (!devtls::createThrowawayCa(work / "tls", tls, error) || !writeRandomEditorFolder(work / "content", kFileCount, kFileSize) ||
      !updateserver::zipFolder(work / "content", zip, updateserver::ZipCompression::Store, error) ||
      !updateserver::publishArchive(zip, work / "published", "3.0.0", {}, package, error)) {
    std::fprintf(stderr, "package: %s\n", error.c_str());
    return 1;
  }
  fs::remove_all(work / "content");
  updateserver::RunningUpdateServer server(tls.serverCertificate, tls.serverKey);
  server.server().publish(package);

  std::printf("the signed-in window on the Installs page while a %.0f MiB package downloads from the local update"
              " server, under Xvfb\n",
              static_cast<double>(fs::file_size(package.file)) / (1 << 20));
  int missed = 0;
  for (const std::uint64_t rate : {std::uint64_t{0}, kGigabitBytesPerSecond}) {
    server.server().setSendRate(rate);
    std::printf("%s\n", rate == 0 ? "full loopback speed" : "held to 1 Gbit/s");
    Pace references;
    Pace woken;
    for (int round = 0; round < kRounds; ++round) {
      Pace reference;
      Pace launcher;
      if (!measured(false, server.manifestUrl(), tls.caCertificate, reference) ||
          !measured(true, server.manifestUrl(), tls.caCertificate, launcher)) {
        std::printf("  round %d: a window did not finish\n", round + 1);
        ++missed;
        continue;
      }
      report("reference: woken by a timer instead", reference);
      report("the launcher: woken by the worker", launcher);
      references += reference;
      woken += launcher;
    }
    if (woken.frames == 0 || references.frames == 0) continue;
    // Over all rounds: one download at full speed lasts well under a second.
    const bool paced = woken.framesPerSecond() <= kFramesPerSecondAim;
    // Two windows of the same kind differ by up to a tenth.
    const bool cheap = woken.threadShare() <= references.threadShare() * 1.1;
    std::printf("  all rounds: frames a second %.1f (aim <= %.0f) %s; UI thread against the reference %.2f"
                " (aim <= 1.1) %s\n",
                woken.framesPerSecond(), kFramesPerSecondAim, verdict(paced),
                woken.threadShare() / references.threadShare(), verdict(cheap));
    missed += !paced + !cheap;
  }
  fs::remove_all(work);
  return missed == 0 ? 0 : 1;
}
