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
#include <sys/file.h>
#include <sys/stat.h>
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

enum class KeyFile {
  Usable,
  Missing,
  /// Left short by a crash or damaged: treated as missing, and replaced.
  WrongSize,
  /// Not ours, not a plain file, or unreadable: never used, never replaced.
  Unusable,
};

/// Reads the key file. One that another user owns is refused, and one of ours that others may read is made 0600
/// before it is used. O_NONBLOCK keeps a FIFO planted at the name from blocking the open.
KeyFile readKey(const std::string& path, Key& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
  struct stat info {};
  KeyFile result = KeyFile::Unusable;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      ((info.st_mode & 0077) == 0 || ::fchmod(fd, 0600) == 0)) {
    const bool whole = info.st_size == static_cast<off_t>(key.size()) && readExactly(fd, key.data(), key.size());
    result = whole ? KeyFile::Usable : KeyFile::WrongSize;
  }
  ::close(fd);
  return result;
}

enum class Placement { Placed, Taken, Failed };

/// Writes a new random key to a temporary file and links it into place, so the key file appears whole or not at
/// all. `Taken` when another process linked its key first.
Placement placeKey(const std::string& path, Key& key) {
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return Placement::Failed;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Placement::Failed;
  const bool written = writeExactly(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  Placement placement = Placement::Failed;
  if (written && ::link(temporary.c_str(), path.c_str()) == 0) {
    placement = Placement::Placed;
  } else if (written && errno == EEXIST) {
    placement = Placement::Taken;
  }
  ::unlink(temporary.c_str());
  return placement;
}

/// Gives a missing key file a key: ours when we placed it first, else the one the winner placed.
KeyFile createKey(const std::string& path, Key& key) {
  switch (placeKey(path, key)) {
  case Placement::Placed:
    return KeyFile::Usable;
  case Placement::Taken:
    return readKey(path, key);
  case Placement::Failed:
    break;
  }
  return KeyFile::Unusable;
}

/// Replaces a key file of the wrong size. Processes that find it at once take turns under a lock on the folder:
/// the first removes it and places a new key, the others then find that key and read it.
KeyFile replaceDamagedKey(const std::string& path, Key& key) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return KeyFile::Unusable;
  KeyFile state = KeyFile::Unusable;
  if (::flock(folderFd, LOCK_EX) == 0) {
    state = readKey(path, key);
    if (state == KeyFile::WrongSize) state = ::unlink(path.c_str()) == 0 ? KeyFile::Missing : KeyFile::Unusable;
    if (state == KeyFile::Missing) state = createKey(path, key);
  }
  ::close(folderFd);
  return state;
}

std::string keyFilePath() {
  const std::string folder = userDataDirectory();
  if (folder.empty()) return {};
  return (std::filesystem::path(folder) / kKeyFileName).string();
}

bool loadOrCreateKey(Key& key) {
  const std::string path = keyFilePath();
  if (path.empty()) return false;
  KeyFile state = readKey(path, key);
  if (state == KeyFile::Missing) state = createKey(path, key);
  if (state == KeyFile::WrongSize) state = replaceDamagedKey(path, key);
  return state == KeyFile::Usable;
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
  if (path.empty() || readKey(path, key) != KeyFile::Usable) return std::nullopt;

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
