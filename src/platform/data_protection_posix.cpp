#include "platform/data_protection.h"

#include "platform/encoding.h"
#include "platform/folders.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <vector>

namespace zarn {

namespace {

constexpr std::string_view kProtectedPrefix = "zarn-protected-v1:";
constexpr const char* kKeyFileName = "user.key";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

bool readExactly(int fd, unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool writeExactly(int fd, const unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, buffer + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool readKey(const std::string& path, Key& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = readExactly(fd, key.data(), key.size());
  ::close(fd);
  return read;
}

/// Creates the key file with fresh random bytes. O_EXCL makes a second creator fail and read the first one's key.
bool createKey(const std::string& path, Key& key) {
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = writeExactly(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) ::unlink(path.c_str());
  return written;
}

std::string keyFilePath() {
  const std::string folder = userDataDirectory();
  if (folder.empty()) return {};
  return (std::filesystem::path(folder) / kKeyFileName).string();
}

bool loadOrCreateKey(Key& key) {
  const std::string path = keyFilePath();
  if (path.empty()) return false;
  return readKey(path, key) || createKey(path, key) || readKey(path, key);
}

} // namespace

std::string protectForCurrentUser(const std::string& plain) {
  Key key;
  if (!loadOrCreateKey(key)) return {};

  std::vector<unsigned char> sealed(kNonceSize + plain.size() + kTagSize);
  unsigned char* nonce = sealed.data();
  unsigned char* ciphertext = nonce + kNonceSize;
  unsigned char* tag = ciphertext + plain.size();
  if (RAND_bytes(nonce, kNonceSize) != 1) return {};

  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(context.get(), ciphertext, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), ciphertext + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1) {
    return {};
  }
  return std::string(kProtectedPrefix) + base64UrlEncode(sealed);
}

bool isProtectedText(const std::string& text) {
  return text.starts_with(kProtectedPrefix);
}

std::optional<std::string> unprotectForCurrentUser(const std::string& text) {
  if (!isProtectedText(text)) return std::nullopt;
  std::vector<unsigned char> sealed;
  if (!base64UrlDecode(text.substr(kProtectedPrefix.size()), sealed)) return std::nullopt;
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  Key key;
  // Only an existing key can open the text; a missing key file means it was protected elsewhere.
  const std::string path = keyFilePath();
  if (path.empty() || !readKey(path, key)) return std::nullopt;

  const std::size_t plainSize = sealed.size() - kNonceSize - kTagSize;
  unsigned char* nonce = sealed.data();
  unsigned char* ciphertext = nonce + kNonceSize;
  unsigned char* tag = ciphertext + plainSize;
  std::string plain(plainSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());

  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(context.get(), out, &length, ciphertext, static_cast<int>(plainSize)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1 ||
      EVP_DecryptFinal_ex(context.get(), out + length, &length) != 1) {
    return std::nullopt;
  }
  return plain;
}

} // namespace zarn
