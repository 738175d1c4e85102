// zarn-update-server: serves an editor package built from a folder, its update manifest and the artifact
// verification endpoint over HTTPS on 127.0.0.1, until interrupted.
#include "devtls/ThrowawayCa.h"
#include "platform/startup_signals.h"
#include "update_server/PackageBuilder.h"
#include "update_server/UpdateServer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

constexpr const char* kUsage =
    "usage: zarn-update-server --folder DIR [--version TEXT] [--port N] [--cert-dir DIR] [--work-dir DIR]\n"
    "                          [--encrypt | --key BASE64]\n"
    "  --folder    folder whose files make the editor package\n"
    "  --version   version named in the manifest (default 1.0.0)\n"
    "  --port      port on 127.0.0.1 (default 8443; 0 lets the system choose)\n"
    "  --cert-dir  server.pem and server-key.pem to use; a throwaway CA is made there when they are missing\n"
    "  --work-dir  where the package is built (default: a folder under the temp folder)\n"
    "  --encrypt   encrypt the package with a fresh key; --key gives the key as base64 of 32 bytes\n";

struct Arguments {
  fs::path folder;
  std::string version = "1.0.0";
  int port = 8443;
  fs::path certDir = "update-server-tls";
  // Named after the process id, so two servers running at once build into different folders.
  fs::path workDir = fs::temp_directory_path() / ("zarn-update-server-" + std::to_string(::getpid()));
  bool encrypt = false;
  std::string keyText;
};

// Every flag except --encrypt takes the next argument as its value. A missing value, an unknown
// flag or no --folder fails. --port goes through atoi, so a non-number becomes 0, the
// system-chosen port.
bool parseArguments(int argc, char** argv, Arguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--encrypt") {
      arguments.encrypt = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (flag == "--folder") {
      arguments.folder = value;
    } else if (flag == "--version") {
      arguments.version = value;
    } else if (flag == "--port") {
      arguments.port = std::atoi(value.c_str());
    } else if (flag == "--cert-dir") {
      arguments.certDir = value;
    } else if (flag == "--work-dir") {
      arguments.workDir = value;
    } else if (flag == "--key") {
      arguments.keyText = value;
    } else {
      return false;
    }
  }
  return !arguments.folder.empty() && arguments.port >= 0 && arguments.port <= 65535;
}

// EVP_DecodeBlock counts padding as output bytes, so the '=' signs are subtracted. Base64 of 32
// bytes is 44 characters ending in one '='; it decodes to 33 and is cut to 32. The output never
// exceeds the input length, so the buffer is large enough, and malformed text gives an empty key.
std::vector<unsigned char> decodeKey(const std::string& text) {
  std::vector<unsigned char> bytes(text.size());
  const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) return {};
  const auto padding = static_cast<std::size_t>(std::count(text.begin(), text.end(), '='));
  bytes.resize(static_cast<std::size_t>(length) - std::min<std::size_t>(padding, static_cast<std::size_t>(length)));
  return bytes;
}

bool tlsFiles(const fs::path& certDir, devtls::TlsFiles& files, std::string& error) {
  files = {certDir / "ca.pem", certDir / "server.pem", certDir / "server-key.pem"};
  std::error_code ec;
  // An existing server certificate and key are reused as they are; ca.pem is not checked.
  if (fs::exists(files.serverCertificate, ec) && fs::exists(files.serverKey, ec)) return true;
  return devtls::createThrowawayCa(certDir, files, error);
}

} // namespace

int main(int argc, char** argv) {
  ignoreBrokenPipeSignal();
  Arguments arguments;
  if (!parseArguments(argc, argv, arguments)) {
    std::fputs(kUsage, stderr);
    // Exit code 2 is for bad usage, 1 for failures while starting.
    return 2;
  }
  std::vector<unsigned char> key;
  // --key takes precedence over --encrypt.
  if (!arguments.keyText.empty()) {
    key = decodeKey(arguments.keyText);
    if (key.size() != 32) {
      std::fputs("--key must be base64 of exactly 32 bytes\n", stderr);
      return 2;
    }
  } else if (arguments.encrypt) {
    key = updateserver::randomBytes(32);
  }

  std::string error;
  devtls::TlsFiles tls;
  if (!tlsFiles(arguments.certDir, tls, error)) {
    std::fprintf(stderr, "TLS files: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(arguments.workDir, ec);
  const fs::path zipPath = arguments.workDir / "editor-package.zip";
  updateserver::PublishedPackage package;
  if (!updateserver::zipFolder(arguments.folder, zipPath, updateserver::ZipCompression::Deflate, error) ||
      !updateserver::publishArchive(zipPath, arguments.workDir, arguments.version, key, package, error)) {
    std::fprintf(stderr, "package: %s\n", error.c_str());
    return 1;
  }

  updateserver::UpdateServer server(tls.serverCertificate, tls.serverKey);
  if (!server.valid()) {
    std::fputs("the certificate or key cannot be loaded\n", stderr);
    return 1;
  }
  server.publish(package);

  // Signals are taken by one thread that stops the server; the accept loop runs on the main thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before any other thread starts, so the stopper and the server's worker threads inherit
  // the mask, and only sigwait receives SIGINT and SIGTERM.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // bind_to_any_port returns the port it got, so `port` holds the real one for the printed URL
  // either way.
  const int port = arguments.port == 0
                       ? server.http().bind_to_any_port("127.0.0.1")
                       : (server.http().bind_to_port("127.0.0.1", arguments.port) ? arguments.port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", arguments.port);
    return 1;
  }
  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Stalled handlers are woken first so the server's threads can finish their responses.
    server.releaseStalls();
    while (!server.http().is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.http().stop();
  });

  std::printf("Manifest URL:   %s\n", updateserver::UpdateServer::manifestUrl(port).c_str());
  std::printf("CA certificate: %s (trust it with SSL_CERT_FILE)\n", fs::absolute(tls.caCertificate).c_str());
  std::printf("Package:        %s, version %s, sha256 %s%s\n", package.file.c_str(), package.version.c_str(),
              package.sha256.c_str(), key.empty() ? "" : ", encrypted");
  std::fflush(stdout);
  // Blocks until the stopper calls stop().
  server.http().listen_after_bind();
  stopper.join();
  return 0;
}
