// Hashing a file in 256 KiB blocks against OpenSSL's one-shot digest of the same bytes already in memory.
// Prints the speed ratio (file / memory); 0.9 or better is the aim.
#include "platform/digest.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <openssl/evp.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kFileSize = 256u * 1024 * 1024;
constexpr int kRounds = 5;

template <typename Work>
double bestSeconds(Work work) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

} // namespace

int main() {
  std::vector<unsigned char> bytes(kFileSize);
  // Fills the buffer deterministically with no file I/O. The cast keeps only the low eight bits of
  // the product shifted right by 24.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);

  std::string pattern = (std::filesystem::temp_directory_path() / "zarn-sha-bench-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return 1;
  // mkstemp only reserves a unique name, so the descriptor is closed and the file is rewritten
  // through a stream.
  close(fd);
  {
    std::ofstream out(pattern, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::string fileHex;
  // The file is hashed while still on disk; it is removed only after both timings are taken.
  const double fileSeconds = bestSeconds([&] { fileHex = zarn::sha256FileHex(pattern); });
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const double memorySeconds =
      bestSeconds([&] { EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr); });
  std::filesystem::remove(pattern);

  const double mib = static_cast<double>(kFileSize) / (1024.0 * 1024.0);
  std::printf("sha256FileHex over 256 MiB: %.0f MiB/s\n", mib / fileSeconds);
  std::printf("EVP_Digest in memory:       %.0f MiB/s\n", mib / memorySeconds);
  // Dividing the memory time by the file time gives file speed over memory speed, so 1.0 means
  // hashing from the file is as fast as from memory.
  std::printf("ratio (file / memory): %.2f (aim >= 0.90)\n", memorySeconds / fileSeconds);
  // A SHA-256 digest is 32 bytes, or 64 hex digits, so any other length makes the run fail.
  return fileHex.size() == 64 ? 0 : 1;
}
