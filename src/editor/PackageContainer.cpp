/*
 * Decrypts the package container with OpenSSL AES-256-GCM. decryptPackage decodes the base64 key
 * and checks the 32-byte header against the file size: magic, version, nonce and tag lengths, a
 * big-endian payload size at offset 12 and the nonce at offset 20. It then reads the trailing tag,
 * streams the ciphertext through decryptPayload into a fresh file and lets EVP_DecryptFinal_ex
 * check the tag last. Plaintext is written before that check, so the output counts only when true
 * is returned.
 */
#include "editor/PackageContainer.h"

#include "editor/BackgroundWriter.h"
#include "editor/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
#include <openssl/evp.h>
#include <unistd.h>

namespace zarn {

namespace {

constexpr std::array<unsigned char, 8> kMagic = {'T', 'E', 'L', 'V', 'O', 'R', '1', 0};
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kKeySize = 32;
constexpr unsigned char kFormatVersion = 1;
constexpr std::size_t kChunkSize = 65536;
// A header and tag with an empty payload: 32 + 16 = 48 bytes, the least any container can have.
constexpr std::uint64_t kSmallestContainer = kHeaderSize + kTagSize;

constexpr const char* kInvalidKeyLength = "Invalid decryption key length.";
constexpr const char* kCannotOpenInput = "Could not open encrypted file for reading.";
constexpr const char* kTooSmall = "Encrypted file is too small to contain valid container header.";
constexpr const char* kCannotReadHeader = "Could not read container header.";
constexpr const char* kBadMagic = "Invalid container magic bytes.";
constexpr const char* kUnsupportedFormat = "Unsupported container format version or parameters.";
constexpr const char* kSizeMismatch = "Container file size does not match declared payload size.";
constexpr const char* kCannotReadTag = "Could not read authentication tag.";
constexpr const char* kCannotOpenOutput = "Could not open output file for writing.";
constexpr const char* kNoCipherContext = "Failed to allocate cipher context.";
constexpr const char* kCipherInitFailed = "Failed to initialize AES-256-GCM cipher.";
constexpr const char* kPrematureEnd = "Premature end of ciphertext.";
constexpr const char* kDecryptionError = "Decryption error.";
constexpr const char* kCannotSetTag = "Failed to set authentication tag.";
constexpr const char* kTagMismatch =
    "Authentication tag verification failed: artifact has been tampered with or key is invalid.";
// A failed write would otherwise surface only later as an unreadable archive, or not at all without a digest.
constexpr const char* kCannotWriteOutput = "Could not write the decrypted package.";

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::uint64_t readBigEndian64(const unsigned char* bytes) {
  std::uint64_t value = 0;
  // Most significant byte first: bytes 00 00 00 00 00 00 01 00 give 256.
  for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Both the standard ('+', '/') and the URL-safe ('-', '_') characters map to 62 and 63, so either
// alphabet decodes; -1 marks a byte to skip.
int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

/// Decrypts `remaining` ciphertext bytes from `input` to `output` in fixed chunks; "" on success, else the message.
/// Writing runs on a second thread so that it overlaps reading and decrypting the next chunk.
std::string decryptPayload(EVP_CIPHER_CTX* context, int input, int output, std::uint64_t remaining) {
  const auto in = std::make_unique_for_overwrite<unsigned char[]>(kChunkSize);
  // Each buffer the writer hands out holds a chunk plus a tag's length. Each loop takes one
  // buffer, fills it by decryption and submits it with the count produced.
  BackgroundWriter writer(output, kChunkSize + kTagSize);
  while (remaining > 0) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunkSize));
    // A short read that is not 0 is decrypted and the loop asks for the rest; 0 means the file
    // ended before the declared payload size.
    const std::size_t got = readFully(input, in.get(), wanted);
    if (got == 0) return kPrematureEnd;
    unsigned char* out = writer.nextBuffer();
    int produced = 0;
    if (EVP_DecryptUpdate(context, out, &produced, in.get(), static_cast<int>(got)) != 1) return kDecryptionError;
    if (!writer.submit(static_cast<std::size_t>(produced))) return kCannotWriteOutput;
    remaining -= got;
  }
  return writer.finish() ? "" : kCannotWriteOutput;
}

} // namespace

std::vector<unsigned char> decodePackageKey(const std::string& keyText) {
  std::vector<unsigned char> key;
  // Each base64 character adds six bits, and a byte is taken once eight are held. "AAE" gives 0x00
  // after the second character and 0x01 after the third, with two bits left over and dropped.
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : keyText) {
    // Padding ends decoding; anything after the first '=' is ignored.
    if (c == '=') break;
    const int value = base64Value(static_cast<unsigned char>(c));
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      key.push_back(static_cast<unsigned char>((bits >> bitCount) & 0xFF));
    }
  }
  return key;
}

bool isEncryptedPackage(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.isOpen()) return false;
  std::array<unsigned char, kMagic.size()> start{};
  return readFully(file.fd(), start.data(), start.size()) == start.size() && start == kMagic;
}

bool decryptPackage(const std::string& inputPath, const std::string& outputPath, const std::string& keyText,
                    std::string& error) {
  const std::vector<unsigned char> key = decodePackageKey(keyText);
  // A 44-character key ending in one '=' carries 258 bits and decodes to 32 bytes; any other count
  // is refused before the file is opened.
  if (key.size() != kKeySize) {
    error = kInvalidKeyLength;
    return false;
  }

  FileDescriptor input(::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.isOpen()) {
    error = kCannotOpenInput;
    return false;
  }
  const off_t end = ::lseek(input.fd(), 0, SEEK_END);
  if (end < 0 || static_cast<std::uint64_t>(end) < kSmallestContainer || ::lseek(input.fd(), 0, SEEK_SET) != 0) {
    error = kTooSmall;
    return false;
  }
  const auto fileSize = static_cast<std::uint64_t>(end);

  std::array<unsigned char, kHeaderSize> header{};
  if (readFully(input.fd(), header.data(), header.size()) != header.size()) {
    error = kCannotReadHeader;
    return false;
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    error = kBadMagic;
    return false;
  }
  if (header[8] != kFormatVersion || header[9] != kNonceSize || header[10] != kTagSize) {
    error = kUnsupportedFormat;
    return false;
  }
  // fileSize is at least 48 here, so its subtraction cannot wrap either: a 1048-byte file must
  // declare exactly 1000.
  const std::uint64_t payloadSize = readBigEndian64(&header[12]);
  // Compared by subtraction so that a declared size near 2^64 cannot wrap around.
  if (fileSize - kSmallestContainer != payloadSize) {
    error = kSizeMismatch;
    return false;
  }
  std::array<unsigned char, kTagSize> tag{};
  // The tag is read from right after the payload, then the offset returns to the first ciphertext
  // byte, where decryptPayload starts reading.
  if (::lseek(input.fd(), static_cast<off_t>(kHeaderSize + payloadSize), SEEK_SET) < 0 ||
      readFully(input.fd(), tag.data(), tag.size()) != tag.size() ||
      ::lseek(input.fd(), static_cast<off_t>(kHeaderSize), SEEK_SET) < 0) {
    error = kCannotReadTag;
    return false;
  }

  FileDescriptor output(createFreshFile(outputPath));
  if (!output.isOpen()) {
    error = kCannotOpenOutput;
    return false;
  }
  posix_fadvise(input.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  if (!context) {
    error = kNoCipherContext;
    return false;
  }
  const unsigned char* nonce = &header[20];
  // The nonce length is set between choosing the cipher and giving key and nonce, as GCM needs it
  // known before the nonce is taken.
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1) {
    error = kCipherInitFailed;
    return false;
  }

  if (const std::string failure = decryptPayload(context.get(), input.fd(), output.fd(), payloadSize);
      !failure.empty()) {
    error = failure;
    return false;
  }

  // The tag read before decryption is handed over now; EVP_DecryptFinal_ex compares it with the
  // one computed over all the ciphertext.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) {
    error = kCannotSetTag;
    return false;
  }
  std::array<unsigned char, kTagSize> rest{};
  int produced = 0;
  // Fails on any mismatch, whether from a wrong key or changed bytes; whatever bytes it still
  // produces are written below.
  if (EVP_DecryptFinal_ex(context.get(), rest.data(), &produced) != 1) {
    error = kTagMismatch;
    return false;
  }
  if (!writeFully(output.fd(), rest.data(), static_cast<std::size_t>(produced)) || !output.close()) {
    error = kCannotWriteOutput;
    return false;
  }
  return true;
}

} // namespace zarn
