// A whole editor install of a 200 MiB encrypted package from the local update server, against the sum of its parts
// run alone (transfer, hashing, decryption, extraction), and the peak resident memory during the install.
#include "devtls/ThrowawayCa.h"
#include "editor/EditorUpdateManager.h"
#include "platform/https_client.h"
#include "editor/PackageArchive.h"
#include "editor/PackageContainer.h"
#include "editor/UpdateText.h"
#include "platform/digest.h"
#include "update_server/PackageBuilder.h"
#include "support/EditorFolder.h"
#include "update_server/UpdateServer.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

// Fifty files of 4u << 20 = 4,194,304 bytes each make 200 MiB of content; it is zipped with Store,
// so the package stays close to that size and packageMiB reports the real encrypted file.
constexpr std::size_t kFileCount = 50;
constexpr std::size_t kFileSize = 4u << 20;
// Each time kept is the best (smallest) over these rounds, while the peak memory kept is the
// largest.
constexpr int kRounds = 2;

using Clock = std::chrono::steady_clock;

// Seconds on the steady clock since `start`, used to time every stage below.
double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Peak resident memory since the last reset, in KiB (VmHWM).
long peakResidentKiB() {
  // The digits are parsed from just after "VmHWM:": atol skips the padding and stops at " kB", so
  // "VmHWM:   51234 kB" gives 51234.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  // Gives -1 when the line is absent or the file cannot be read; main's max against a start of 0
  // then hides it.
  return -1;
}

void resetPeakResident() {
  // On Linux, writing 5 to clear_refs resets the peak resident size, so the next VmHWM covers only
  // what follows; a failed write is not noticed.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Seconds for each install stage run on its own; `hash` is the sum of the encrypted and the
// plaintext digests.
struct Parts {
  double transfer = 0;
  double hash = 0;
  double decrypt = 0;
  double extract = 0;
  double sum() const { return transfer + hash + decrypt + extract; }
};

// Repeats the install's stages one by one against the same server and package. It returns false at
// the first stage that fails, and no time is recorded for that stage.
bool runParts(const std::string& manifestUrl, const std::string& packageUrlPath, const fs::path& work,
              const updateserver::PublishedPackage& package, Parts& parts) {
  HttpsUrl server;
  // Only the host and port are taken from the manifest address; the package path comes from the
  // caller.
  if (!splitHttpsUrl(manifestUrl, server)) return false;
  const fs::path downloaded = work / "parts-package.zip";
  const fs::path decrypted = work / "parts-package.zip.decrypted.zip";
  const fs::path staging = work / "parts-staging";

  // The braces end the client and the stream, so the file is flushed and closed before the time is
  // taken and before hashing reads it.
  auto start = Clock::now();
  {
    const auto client =
        makeHttpsClient(server.host, server.port, {std::chrono::seconds(15), std::chrono::seconds(120)});
    std::ofstream out(downloaded, std::ios::binary | std::ios::trunc);
    const auto result = client->Get(packageUrlPath, [&](const char* data, std::size_t size) {
      out.write(data, static_cast<std::streamsize>(size));
      // The callback returns whether the stream is still good after each chunk.
      return static_cast<bool>(out);
    });
    if (!result || result->status != 200) return false;
  }
  parts.transfer = since(start);

  start = Clock::now();
  // The encrypted file's digest must match the published one before decryption is tried.
  const bool digestsMatch = sha256FileHex(downloaded.string()) == package.sha256;
  parts.hash = since(start);

  start = Clock::now();
  std::string error;
  if (!digestsMatch || !decryptPackage(downloaded.string(), decrypted.string(), package.keyText, error)) return false;
  parts.decrypt = since(start);

  start = Clock::now();
  // The plaintext digest is timed too and added to `hash`.
  const bool plainMatches = sha256FileHex(decrypted.string()) == package.plaintextSha256;
  parts.hash += since(start);

  start = Clock::now();
  fs::create_directories(staging);
  // Never set, so extraction always runs to its end.
  const std::atomic<bool> cancel{false};
  if (!plainMatches || extractPackage(decrypted.string(), staging.string(), cancel) != ExtractResult::Extracted) {
    return false;
  }
  parts.extract = since(start);
  // The outputs are removed only on success, so each round starts without the previous round's
  // files.
  fs::remove(downloaded);
  fs::remove(decrypted);
  fs::remove_all(staging);
  return true;
}

} // namespace

int main() {
  char pattern[] = "/tmp/zarn-bench-install-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  std::string error;
  devtls::TlsFiles tls;
  if (!devtls::createThrowawayCa(work / "tls", tls, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Set before any client exists, so HTTPS clients that use OpenSSL's default verify file accept
  // the throwaway CA's server certificate.
  setenv("SSL_CERT_FILE", tls.caCertificate.c_str(), 1);

  updateserver::PublishedPackage package;
  const fs::path zip = work / "editor.zip";
  if (!bench::writeRandomEditorFolder(work / "content", kFileCount, kFileSize) ||
      !updateserver::zipFolder(work / "content", zip, updateserver::ZipCompression::Store, error) ||
      !updateserver::publishArchive(zip, work / "published", "3.0.0", updateserver::randomBytes(32), package,
                                    error)) {
    std::fprintf(stderr, "package: %s\n", error.c_str());
    return 1;
  }
  fs::remove_all(work / "content");
  // Only the published package is kept; the server sends package.file.
  fs::remove(zip);
  const double packageMiB = static_cast<double>(fs::file_size(package.file)) / (1 << 20);

  updateserver::RunningUpdateServer server(tls.serverCertificate, tls.serverKey);
  server.server().publish(package);

  double bestWhole = 1e9;
  Parts bestParts;
  // Each part starts at 1e9 seconds, so the first round's figure always replaces it.
  bestParts.transfer = bestParts.hash = bestParts.decrypt = bestParts.extract = 1e9;
  long peakKiB = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path launcher = work / ("launcher" + std::to_string(round));
    // A fresh folder each round, so no install is present when the check starts.
    fs::create_directories(launcher);
    EditorUpdateOptions options;
    options.launcherFolder = launcher.string();
    {
      // The manager is scoped so that it is destroyed before its folder is removed.
      EditorUpdateManager manager(server.manifestUrl(), (launcher / "downloads").string(), options);
      // The reset comes right before the check, so the peak covers the install, together with the
      // server that runs in this process.
      resetPeakResident();
      const auto start = Clock::now();
      manager.checkForUpdates();
      // Polls every millisecond until the manager leaves Checking, Downloading and Installing, so
      // the whole time can be up to about a millisecond late.
      while (manager.state() == EditorUpdateState::Checking || manager.state() == EditorUpdateState::Downloading ||
             manager.state() == EditorUpdateState::Installing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      bestWhole = std::min(bestWhole, since(start));
      peakKiB = std::max(peakKiB, peakResidentKiB());
      if (manager.state() != EditorUpdateState::Installed) {
        std::fprintf(stderr, "install failed: %s\n", manager.statusMessage().c_str());
        return 1;
      }
    }
    fs::remove_all(launcher);

    Parts parts;
    if (!runParts(server.manifestUrl(), "/packages/editor-package.zip", work, package, parts)) {
      std::fputs("a part failed\n", stderr);
      return 1;
    }
    // Each part keeps its own minimum, so the sum may mix rounds and can be lower than any single
    // round's total.
    bestParts.transfer = std::min(bestParts.transfer, parts.transfer);
    bestParts.hash = std::min(bestParts.hash, parts.hash);
    bestParts.decrypt = std::min(bestParts.decrypt, parts.decrypt);
    bestParts.extract = std::min(bestParts.extract, parts.extract);
  }

  std::printf("package %.0f MiB (encrypted, %zu files), best of %d rounds\n", packageMiB, kFileCount, kRounds);
  std::printf("whole install:  %.3f s\n", bestWhole);
  std::printf("parts alone:    transfer %.3f s + hash %.3f s + decrypt %.3f s + extract %.3f s = %.3f s\n",
              bestParts.transfer, bestParts.hash, bestParts.decrypt, bestParts.extract, bestParts.sum());
  // The aims are only printed; the exit code is 0 whatever the figures.
  std::printf("ratio whole / sum of parts: %.2f  (aim <= 1.3)\n", bestWhole / bestParts.sum());
  std::printf("peak resident memory during the install (whole process, server included): %.1f MiB  (aim <= 64)\n",
              static_cast<double>(peakKiB) / 1024);
  fs::remove_all(work);
  return 0;
}
