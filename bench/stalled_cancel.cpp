// How long a cancel takes to end an update run while the server sends nothing: the time from requestCancel to
// the state Failed, for a run stalled in each of its three requests (aim: 200 ms; the read time-out is 60 s).
#include "devtls/ThrowawayCa.h"
#include "editor/EditorUpdateManager.h"
#include "update_server/PackageBuilder.h"
#include "update_server/UpdateServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

constexpr int kRounds = 15;
constexpr auto kPatience = std::chrono::seconds(20);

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
      const fs::path launcher = work / "launcher";
      fs::remove_all(launcher);
      fs::create_directories(launcher);
      options.launcherFolder = launcher.string();
      server.server().setFault(phase.endpoint, updateserver::Fault{updateserver::FaultKind::Stall, 0, {}});
      EditorUpdateManager manager(server.manifestUrl(), (launcher / "downloads").string(), options);
      const std::size_t before = server.server().requests().size();
      manager.checkForUpdates();
      if (!waitFor([&] { return phase.waiting(server.server(), manager, before); })) {
        std::fprintf(stderr, "%s: the run never reached the stalled request\n", phase.name);
        return 1;
      }
      const auto cancelled = Clock::now();
      manager.requestCancel();
      if (!waitFor([&] { return manager.state() == EditorUpdateState::Failed; })) {
        std::fprintf(stderr, "%s: the cancel did not end the run\n", phase.name);
        return 1;
      }
      delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - cancelled).count());
      server.server().releaseStalls();
      server.server().setFault(phase.endpoint, updateserver::Fault{});
    }
    std::sort(delays.begin(), delays.end());
    std::printf("  %-13s median %7.2f ms   max %7.2f ms\n", phase.name, delays[delays.size() / 2], delays.back());
  }
  fs::remove_all(work);
  return 0;
}
