#pragma once

#include <filesystem>
#include <string>

namespace zarn::devtls {

/// PEM files of a fresh certificate authority and of a server certificate it signed for 127.0.0.1 and localhost.
struct TlsFiles {
  std::filesystem::path caCertificate;
  std::filesystem::path serverCertificate;
  std::filesystem::path serverKey;
};

/// Creates "ca.pem", "server.pem" and "server-key.pem" in `folder` (created when missing).
/// Returns false with a readable `error` when OpenSSL or the file system fails.
bool createThrowawayCa(const std::filesystem::path& folder, TlsFiles& files, std::string& error);

} // namespace zarn::devtls
