#pragma once

#include "signin/OAuthEndpoints.h"

#include <string>

namespace zarn::test {

/// The sign-in endpoints of a local identity provider listening on `port` of 127.0.0.1.
inline OAuthEndpoints localEndpoints(int port) {
  OAuthEndpoints endpoints;
  endpoints.authorizationOrigin = "https://127.0.0.1:" + std::to_string(port);
  endpoints.tokenHost = "127.0.0.1";
  endpoints.tokenPort = port;
  endpoints.userInfoHost = "127.0.0.1";
  endpoints.userInfoPort = port;
  return endpoints;
}

} // namespace zarn::test
