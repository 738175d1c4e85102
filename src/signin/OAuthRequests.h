#pragma once

#include "signin/OAuthEndpoints.h"

#include <string>

// The exchanges with the OAuth provider. The requests block and run on the sign-in worker thread only.
namespace zarn {

/// The outcome of one token request.
struct TokenResult {
  bool ok = false;
  std::string accessToken;
  /// Only a code exchange reads one; always empty after a refresh-token grant.
  std::string refreshToken;
  std::string errorMessage;
};

/// The outcome of the user-information request; the fields hold what was read even when it failed.
struct UserInfoResult {
  bool ok = false;
  /// May be empty.
  std::string userName;
  std::string userEmail;
  std::string errorMessage;
};

/// Percent-encodes every byte except ASCII letters, digits and "-._~", with upper-case hexadecimal digits.
std::string urlEncode(const std::string& text);

/// The address of the provider's authorization page for one PKCE (S256) attempt with offline access.
std::string authorizationUrl(const OAuthEndpoints& endpoints, const std::string& clientId,
                             const std::string& redirectUri, const std::string& codeChallenge,
                             const std::string& state);

/// Trades an authorization code and its PKCE verifier for an access token and, usually, a refresh token.
TokenResult exchangeAuthorizationCode(const OAuthEndpoints& endpoints, const std::string& clientId,
                                      const std::string& clientSecret, const std::string& code,
                                      const std::string& redirectUri, const std::string& codeVerifier);

/// Trades a stored refresh token for a fresh access token.
TokenResult refreshAccessToken(const OAuthEndpoints& endpoints, const std::string& clientId,
                               const std::string& clientSecret, const std::string& refreshToken);

/// Reads the account's display name and e-mail address with an access token.
UserInfoResult requestUserInfo(const OAuthEndpoints& endpoints, const std::string& accessToken);

} // namespace zarn
