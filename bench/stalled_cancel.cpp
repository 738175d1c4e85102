// How long a cancel takes to end an update run while the server sends nothing: the time from requestCancel to
// the state Failed, for a run stalled in each of its three requests (aim: 200 ms; the read time-out is 60 s).
// Then the same for a cancel that lands after the manifest client made its socket and before its connect starts
// (connect() delayed by 300 ms, the cancel 100 ms into it), against the live server and against a port whose
// full queue never answers a connect.
#include "devtls/ThrowawayCa.h"
#include "editor/EditorUpdateManager.h"
#include "support/ConnectDelay.h"
#include "support/SilentListener.h"
#include "update_server/PackageBuilder.h"
#include "update_server/UpdateServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

constexpr int kRounds = 15;
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kConnectDelay = std::chrono::milliseconds(300);
constexpr auto kCancelIntoConnectDelay = std::chrono::milliseconds(100);

using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + kPatience;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool requested(updateserver::UpdateServer& server, const std::string& prefix, std::size_t before) {
  const auto requests = server.requests();
  return std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                       [&](const auto& r) { return r.target.starts_with(prefix); }) > 0;
}

/// Starts a run of `manager`, cancels it once `ready` holds and gives the time from the cancel to the state
/// Failed in milliseconds; nothing (with the reason on standard error) when either wait runs out.
std::optional<double> cancelDelay(EditorUpdateManager& manager, const char* name, const std::function<bool()>& ready) {
  manager.checkForUpdates();
  if (!waitFor(ready)) {
    std::fprintf(stderr, "%s: the run never reached the point of the cancel\n", name);
    return std::nullopt;
  }
  const auto cancelled = Clock::now();
  manager.requestCancel();
  if (!waitFor([&] { return manager.state() == EditorUpdateState::Failed; })) {
    std::fprintf(stderr, "%s: the cancel did not end the run\n", name);
    return std::nullopt;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - cancelled).count();
}

/// A launcher folder of its own for the next run.
void freshLauncher(const fs::path& launcher, EditorUpdateOptions& options) {
  fs::remove_all(launcher);
  fs::create_directories(launcher);
  options.launcherFolder = launcher.string();
}

void printFigures(const char* name, std::vector<double>& delays) {
  std::sort(delays.begin(), delays.end());
  std::printf("  %-13s median %7.2f ms   max %7.2f ms\n", name, delays[delays.size() / 2], delays.back());
}

struct Phase {
  const char* name;
  updateserver::Endpoint endpoint;
  /// True once the run waits on the stalled request; `before` is the count of requests before the run.
  bool (*waiting)(updateserver::UpdateServer&, const EditorUpdateManager&, std::size_t before);
};

} // namespace

int main() {
  char pattern[] = "/tmp/zarn-bench-cancel-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  std::string error;
  devtls::TlsFiles tls;
  updateserver::PublishedPackage package;
  updateserver::ZipEntry editor;
  editor.name = "editor";
  editor.content.assign(1 << 20, 'x');
  if (!devtls::createThrowawayCa(work / "tls", tls, error) ||
      !updateserver::writeZip(work / "editor.zip", {editor}, error) ||
      !updateserver::publishArchive(work / "editor.zip", work / "published", "2.0", updateserver::randomBytes(32),
                                    package, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  setenv("SSL_CERT_FILE", tls.caCertificate.c_str(), 1);
  updateserver::RunningUpdateServer server(tls.serverCertificate, tls.serverKey);
  server.server().publish(package);

  const Phase phases[] = {
      {"manifest", updateserver::Endpoint::Manifest,
       [](updateserver::UpdateServer& s, const EditorUpdateManager&, std::size_t before) {
         return requested(s, "/manifest", before);
       }},
      {"package", updateserver::Endpoint::Package,
       [](updateserver::UpdateServer&, const EditorUpdateManager& manager, std::size_t) {
         return manager.downloadedBytes() > 0;
       }},
      {"verification", updateserver::Endpoint::Verification,
       [](updateserver::UpdateServer& s, const EditorUpdateManager&, std::size_t before) {
         return requested(s, "/v1/artifacts/verify", before);
       }},
  };

  EditorUpdateOptions options;
  options.manifest.read = options.package.read = options.verification.read = std::chrono::seconds(60);
  std::printf("cancel to Failed while the server sends nothing, %d rounds per phase (aim <= 200 ms)\n", kRounds);
  for (const Phase& phase : phases) {
    std::vector<double> delays;
    for (int round = 0; round < kRounds; ++round) {
      freshLauncher(work / "launcher", options);
      server.server().setFault(phase.endpoint, updateserver::Fault{updateserver::FaultKind::Stall, 0, {}});
      EditorUpdateManager manager(server.manifestUrl(), (work / "launcher" / "downloads").string(), options);
      const std::size_t before = server.server().requests().size();
      const std::optional<double> delay =
          cancelDelay(manager, phase.name, [&] { return phase.waiting(server.server(), manager, before); });
      if (!delay) return 1;
      delays.push_back(*delay);
      server.server().releaseStalls();
      server.server().setFault(phase.endpoint, updateserver::Fault{});
    }
    printFigures(phase.name, delays);
  }

  const test::SilentListener full(test::SilentListener::Queue::Full);
  const std::pair<const char*, std::string> targets[] = {{"live server", server.manifestUrl()},
                                                         {"full queue", full.url("/manifest")}};
  std::printf("cancel to Failed, landing %lld ms into a connect() delayed by %lld ms, %d rounds each (aim <= 200 ms)\n",
              static_cast<long long>(kCancelIntoConnectDelay.count()), static_cast<long long>(kConnectDelay.count()),
              kRounds);
  test::delayConnects(kConnectDelay);
  for (const auto& [name, manifestUrl] : targets) {
    std::vector<double> delays;
    for (int round = 0; round < kRounds; ++round) {
      freshLauncher(work / "launcher", options);
      EditorUpdateManager manager(manifestUrl, (work / "launcher" / "downloads").string(), options);
      const int before = test::delayedConnects();
      // Ready once the manifest connect has waited kCancelIntoConnectDelay of its delay.
      const std::optional<double> delay = cancelDelay(manager, name, [&] {
        if (test::delayedConnects() == before) return false;
        std::this_thread::sleep_for(kCancelIntoConnectDelay);
        return true;
      });
      if (!delay) return 1;
      delays.push_back(*delay);
    }
    printFigures(name, delays);
  }
  test::delayConnects(std::chrono::milliseconds(0));
  std::printf("  (the delayed connect() starts %lld ms after the cancel: no run can end before it)\n",
              static_cast<long long>((kConnectDelay - kCancelIntoConnectDelay).count()));
  fs::remove_all(work);
  return 0;
}
