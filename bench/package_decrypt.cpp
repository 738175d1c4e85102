// Throughput of decryptPackage (file to file, 64 KiB chunks) against OpenSSL's one-shot AES-256-GCM over the same
// bytes in memory. Prints the ratio reference time / decryptPackage time (higher is better; aim >= 0.8).
#include "editor/PackageContainer.h"
#include "update_server/PackageBuilder.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPayloadSize = 256u << 20;
constexpr int kRounds = 5;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

/// One-shot AES-256-GCM decryption of the whole buffer; false when the tag does not match.
bool decryptInMemory(const std::vector<unsigned char>& key, const unsigned char* nonce, const unsigned char* cipher,
                     std::size_t size, const unsigned char* tag, unsigned char* plain) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  int produced = 0;
  return EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
         EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
         EVP_DecryptUpdate(context.get(), plain, &produced, cipher, static_cast<int>(size)) == 1 &&
         EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(tag)) == 1 &&
         EVP_DecryptFinal_ex(context.get(), plain + produced, &produced) == 1;
}

} // namespace

// Builds a container from 256 MiB of random plaintext, then in each round times decryptPackage
// from file to file and a single in-memory GCM decryption of the same bytes, keeping the best time
// of each.
int main() {
  char pattern[] = "/tmp/zarn-bench-decrypt-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  const fs::path plainPath = folder / "plain.zip";
  const fs::path containerPath = folder / "package.zip";
  const fs::path outputPath = folder / "package.zip.decrypted.zip";

  std::vector<unsigned char> plain(kPayloadSize);
  RAND_bytes(plain.data(), static_cast<int>(plain.size()));
  // The plaintext file is only needed as input to encryptToContainer and is deleted right after,
  // so the rounds see only the container.
  std::ofstream(plainPath, std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), plain.size());
  const std::vector<unsigned char> key = zarn::updateserver::randomBytes(32);
  std::string error;
  if (!zarn::updateserver::encryptToContainer(plainPath, containerPath, key, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ifstream in(containerPath, std::ios::binary);
  // Sized as the payload plus 48 bytes: a 32-byte header in front, where the 12-byte nonce sits at
  // offset 20 up to the ciphertext at 32, and the 16-byte tag after the ciphertext.
  std::vector<unsigned char> container(kPayloadSize + 48);
  in.read(reinterpret_cast<char*>(container.data()), static_cast<std::streamsize>(container.size()));
  fs::remove(plainPath);

  const std::string keyText = zarn::updateserver::base64Encode(key);
  double bestFile = 1e9;
  double bestMemory = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    // decryptPackage writes to outputPath, so the previous round's output is deleted first and
    // every round writes a new file.
    fs::remove(outputPath);
    auto start = std::chrono::steady_clock::now();
    if (!zarn::decryptPackage(containerPath.string(), outputPath.string(), keyText, error)) {
      std::fprintf(stderr, "decryptPackage: %s\n", error.c_str());
      return 1;
    }
    bestFile = std::min(bestFile, seconds(std::chrono::steady_clock::now() - start));

    start = std::chrono::steady_clock::now();
    // Decrypts in place into `plain`, reusing the original buffer as output. The tag at 32 +
    // kPayloadSize must match, so a mismatch between container layout and these offsets shows up
    // as a failure instead of a quiet timing.
    if (!decryptInMemory(key, &container[20], &container[32], kPayloadSize, &container[32 + kPayloadSize],
                         plain.data())) {
      std::fputs("one-shot decryption failed\n", stderr);
      return 1;
    }
    bestMemory = std::min(bestMemory, seconds(std::chrono::steady_clock::now() - start));
  }
  // Converts bytes to MiB: 256u << 20 bytes divided by 1 << 20 gives 256.
  const double mib = static_cast<double>(kPayloadSize) / (1 << 20);
  std::printf("payload %.0f MiB, best of %d rounds\n", mib, kRounds);
  std::printf("decryptPackage (file to file):   %.3f s  %.0f MiB/s\n", bestFile, mib / bestFile);
  std::printf("one-shot AES-256-GCM in memory:  %.3f s  %.0f MiB/s\n", bestMemory, mib / bestMemory);
  // A value of 1.0 means file-to-file decryption takes as long as the in-memory decryption. 0.8
  // means it takes 1.25 times as long.
  std::printf("ratio (in-memory time / decryptPackage time): %.2f  (aim >= 0.8)\n", bestMemory / bestFile);
  fs::remove_all(folder);
  return 0;
}
