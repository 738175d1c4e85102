#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The one way the launcher's requests reach a server: a fresh verifying HTTPS client per request.
namespace zarn {

/// How long a request may wait to connect and, once connected, for each piece of the answer.
struct RequestTimeouts {
  std::chrono::milliseconds connection;
  /// The HTTP library's own default when not given.
  std::optional<std::chrono::milliseconds> read;
};

/// A client for one request: certificate and host name verified against the trusted roots, redirects not
/// followed, the request target sent exactly as given, no headers beyond the client's usual ones.
std::unique_ptr<httplib::SSLClient> makeHttpsClient(const std::string& host, std::uint32_t port,
                                                    const RequestTimeouts& timeouts);

} // namespace zarn
