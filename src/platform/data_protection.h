#pragma once

#include <optional>
#include <string>

// Protects secrets stored in the user's files so that only this user can read them back: AES-256-GCM under a
// per-user key kept in the user data folder with mode 0600. The key file may be a symbolic link to a private file
// of this user. Any other key file (another user's, not a plain file, a dangling link) is never used, and the first
// one refused in a process is named with the reason in one line on standard error; our own key file of the wrong
// size is replaced.
namespace zarn {

/// The protected text form of `plain`: a fixed prefix, then base64url of nonce, ciphertext and tag.
/// Empty when no key can be had or encryption fails; the secret is then never written in the clear.
std::string protectForCurrentUser(const std::string& plain);

/// True when `text` is in the protected form (it starts with the prefix no plain token has).
bool isProtectedText(const std::string& text);

/// The plain secret, or nothing when the text is damaged or was protected with another key.
std::optional<std::string> unprotectForCurrentUser(const std::string& text);

} // namespace zarn
