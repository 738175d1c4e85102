#include "platform/data_protection.h"

#include "platform/encoding.h"
#include "platform/folders.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
  /// Refused: never used, never replaced.
  Unusable,
};

/// Says once per process why the key file is refused. Every save then leaves the token out, and without this
/// line nothing would tell why each start is signed out.
void reportRefusal(const std::string& path, const std::string& reason) {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  std::fprintf(stderr, "Launcher: refusing key file %s: %s; the sign-in will not be kept.\n", path.c_str(),
               reason.c_str());
}

std::string kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

std::string octalMode(mode_t mode) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mode & 07777));
  return text.data();
}

/// Why the opened key file `info` cannot be used; empty when it can. Our own plain file that others may read is
/// made 0600. A file reached through a symbolic link is never changed, so it must already be private.
std::string refusalOf(int fd, const struct stat& info, bool throughLink) {
  const std::string what = throughLink ? "it links to " : "it is ";
  if (!S_ISREG(info.st_mode)) return what + kindOf(info.st_mode);
  if (info.st_uid != ::geteuid()) {
    return throughLink ? "it links to a file of another user" : "it belongs to another user";
  }
  if ((info.st_mode & 0077) == 0) return {};
  if (throughLink) return "it links to a file that other users may open (mode " + octalMode(info.st_mode) + ")";
  if (::fchmod(fd, 0600) != 0) return std::string("it cannot be made private: ") + std::strerror(errno);
  return {};
}

/// Reads the key file, following a symbolic link, and reports one it refuses. O_NONBLOCK keeps a FIFO planted
/// at the name from blocking the open.
KeyFile readKey(const std::string& path, Key& key) {
  struct stat entry {};
  const bool named = ::lstat(path.c_str(), &entry) == 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT && !(named && S_ISLNK(entry.st_mode))) return KeyFile::Missing;
    reportRefusal(path, error == ENOENT ? std::string("it is a symbolic link to a file that does not exist")
                                        : std::string("it cannot be opened: ") + std::strerror(error));
    return KeyFile::Unusable;
  }
  struct stat info {};
  KeyFile result = KeyFile::Unusable;
  std::string refusal;
  if (::fstat(fd, &info) != 0) {
    refusal = std::string("it cannot be examined: ") + std::strerror(errno);
  } else {
    // Anything but the very entry seen before the open counts as reached through a link.
    const bool direct = named && !S_ISLNK(entry.st_mode) && entry.st_dev == info.st_dev && entry.st_ino == info.st_ino;
    refusal = refusalOf(fd, info, !direct);
    if (refusal.empty()) {
      const bool whole = info.st_size == static_cast<off_t>(key.size()) && readExactly(fd, key.data(), key.size());
      // Replacing a damaged key would remove a link the user made, so only our own file is replaced.
      if (whole) result = KeyFile::Usable;
      else if (direct) result = KeyFile::WrongSize;
      else refusal = "it links to a file that is not a whole key";
    }
  }
  ::close(fd);
  if (!refusal.empty()) reportRefusal(path, refusal);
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
