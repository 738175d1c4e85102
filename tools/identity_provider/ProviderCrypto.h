#pragma once

#include <string>

// The provider's own small cryptographic helpers, kept apart from the launcher's so that a fault in one cannot
// hide behind the same fault in the other.
namespace zarn::identity {

/// 32 random bytes as lower-case hexadecimal; "" when the generator fails.
std::string randomHexToken();

/// The PKCE S256 challenge of a verifier: base64url of its SHA-256, without padding.
std::string s256Challenge(const std::string& verifier);

} // namespace zarn::identity
