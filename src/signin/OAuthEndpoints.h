#pragma once

#include <string>

namespace zarn {

/// Where the provider's three endpoints live. The defaults are Google's; tests point them at a local provider.
/// The paths on each are fixed by the protocol and appended by the requests.
struct OAuthEndpoints {
  /// Scheme and authority of the authorization page that the browser opens.
  std::string authorizationOrigin = "https://accounts.google.com";
  std::string tokenHost = "oauth2.googleapis.com";
  int tokenPort = 443;
  std::string userInfoHost = "openidconnect.googleapis.com";
  int userInfoPort = 443;
};

} // namespace zarn
