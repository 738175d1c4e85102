/*
 * Supplies the provider's random and hashing helpers on OpenSSL: tokens are 32 bytes from
 * RAND_bytes written as 64 hex characters, and challenges are SHA-256 digests turned from
 * EVP_EncodeBlock's base64 into unpadded base64url.
 */
#include "identity_provider/ProviderCrypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>

namespace zarn::identity {

std::string randomHexToken() {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  std::string token;
  for (const unsigned char byte : bytes) {
    // High nibble first, so the byte 0x3f becomes "3f".
    token.push_back(kDigits[byte >> 4]);
    token.push_back(kDigits[byte & 0x0F]);
  }
  return token;
}

std::string s256Challenge(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  // 45 bytes: the 32-byte digest encodes to 44 characters ending in one '=', plus the NUL that
  // EVP_EncodeBlock appends; dropping the padding leaves 43.
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  std::string challenge(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
  // Standard base64 to base64url without padding.
  std::replace(challenge.begin(), challenge.end(), '+', '-');
  std::replace(challenge.begin(), challenge.end(), '/', '_');
  challenge.erase(challenge.find_last_not_of('=') + 1);
  return challenge;
}

} // namespace zarn::identity
