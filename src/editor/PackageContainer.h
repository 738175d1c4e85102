#pragma once

#include <string>
#include <vector>

// The encrypted package container: a 32-byte header, the AES-256-GCM ciphertext of the ZIP archive and the
// 16-byte tag.
namespace zarn {

/// True when the file starts with the container's eight magic bytes; false for anything else, unreadable included.
bool isEncryptedPackage(const std::string& path);

/// Decrypts the container at `inputPath` into `outputPath` with the base64 `keyText`. On failure returns false and
/// replaces `error`; the output may then hold unauthenticated plaintext and must not be used.
bool decryptPackage(const std::string& inputPath, const std::string& outputPath, const std::string& keyText,
                    std::string& error);

/// The bytes of a key text in standard or URL-safe base64; other bytes are skipped and "=" ends the text.
std::vector<unsigned char> decodePackageKey(const std::string& keyText);

} // namespace zarn
