/*
 * Builds the address that the browser opens to ask the provider for an authorization code. Each
 * query value is percent-encoded byte by byte, so any text passes through intact, UTF-8 included.
 */
#include "signin/OAuthRequests.h"

namespace zarn {

namespace {

constexpr const char* kAuthorizationPath = "/o/oauth2/v2/auth";
constexpr const char* kScope = "openid email profile";

bool isUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

} // namespace

// Each byte outside the unreserved set becomes "%" and two uppercase hex digits. A space (0x20)
// gives byte>>4 = 2 and byte&0x0F = 0, so "openid email profile" becomes
// "openid%20email%20profile".
std::string urlEncode(const std::string& text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      encoded.push_back(c);
      continue;
    }
    encoded.push_back('%');
    encoded.push_back(kHexDigits[byte >> 4]);
    encoded.push_back(kHexDigits[byte & 0x0F]);
  }
  return encoded;
}

// The S256 method tells the provider that `codeChallenge` was derived from the verifier that the
// later code exchange sends.
std::string authorizationUrl(const OAuthEndpoints& endpoints, const std::string& clientId,
                             const std::string& redirectUri, const std::string& codeChallenge,
                             const std::string& state) {
  // The client secret never goes into an address that the browser sees.
  return endpoints.authorizationOrigin + kAuthorizationPath + "?client_id=" + urlEncode(clientId) +
         "&redirect_uri=" + urlEncode(redirectUri) + "&response_type=code" + "&scope=" + urlEncode(kScope) +
         "&code_challenge=" + urlEncode(codeChallenge) + "&code_challenge_method=S256" +
         "&state=" + urlEncode(state) + "&access_type=offline";
}

} // namespace zarn
