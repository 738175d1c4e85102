/*
 * Computes SHA-256 with OpenSSL's EVP interface for a memory buffer, a file or the running
 * executable. File hashing streams fixed blocks through one digest context; the buffer form reuses
 * sha256Digest and the executable form reuses sha256FileHex. Each function returns an empty result
 * on failure.
 */
#include "platform/digest.h"

#include "platform/encoding.h"
#include "platform/folders.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace zarn {

namespace {

constexpr std::size_t kFileBlockSize = 256 * 1024;

// Closes the descriptor on every early return in sha256FileHex.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

/// Reads up to `size` bytes, retrying when a signal interrupts the read; -1 on a read error.
ssize_t readSome(int fd, unsigned char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

} // namespace

std::vector<unsigned char> sha256Digest(std::string_view bytes) {
  // Sized for the largest digest, then trimmed to the length EVP reports (32 for SHA-256).
  std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) return {};
  digest.resize(length);
  return digest;
}

std::string sha256FileHex(const std::string& path) {
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return {};
  // Read-ahead hint only; its result does not affect the digest.
  posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};

  // Left uninitialised: only the bytes each read returns are hashed.
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kFileBlockSize);
  for (;;) {
    const ssize_t got = readSome(file.fd, buffer.get(), kFileBlockSize);
    // A read error drops the partial digest and yields "".
    if (got < 0) return {};
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(got)) != 1) return {};
  }

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  return hexEncode(digest, length);
}

std::string sha256BufferHex(const void* data, std::size_t size) {
  const std::vector<unsigned char> digest =
      sha256Digest(std::string_view(static_cast<const char*>(data), size));
  if (digest.empty()) return {};
  // The 32-byte digest fits the count type hexEncode takes.
  return hexEncode(digest.data(), static_cast<std::uint32_t>(digest.size()));
}

std::string executableSha256Hex() {
  const std::string path = executablePath();
  if (path.empty()) return {};
  return sha256FileHex(path);
}

} // namespace zarn
