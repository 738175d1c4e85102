#pragma once

#include "devtls/ThrowawayCa.h"

#include <openssl/ssl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A TLS server in front of the update server, as a misbehaving server or middlebox may be: it passes each request
// on, gives back the complete answer (with its own address in place of the update server's), and then ends the
// connection with a reset (SO_LINGER 0) instead of a closing notice.
namespace zarn::test {

class ResettingRelay {
public:
  /// Relays to the update server on `targetPort` of 127.0.0.1, presenting `tls`'s server certificate. Connections
  /// whose request path begins with one of `resetAfter` end with a reset once their answer has been received;
  /// the others close normally.
  ResettingRelay(const devtls::TlsFiles& tls, int targetPort, std::vector<std::string> resetAfter);
  ~ResettingRelay();
  ResettingRelay(const ResettingRelay&) = delete;
  ResettingRelay& operator=(const ResettingRelay&) = delete;

  std::string manifestUrl() const;
  /// Connections that have ended with a reset.
  int resets() const { return resets_; }

private:
  void acceptConnections();
  void serve(int connection);
  bool resetsAfter(const std::string& target) const;

  int targetPort_;
  std::vector<std::string> resetAfter_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> resets_ = 0;
  std::thread thread_;
};

} // namespace zarn::test
