/*
 * Checks the SHA-256 helpers against fixed digests and against each other. The in-memory digest of
 * a few short inputs is compared with known hex strings. The file digest is then required to equal
 * the in-memory digest of the same bytes at sizes around the read block. Missing files and folders
 * must give an empty string. The running program's own digest must equal the digest of the file
 * behind /proc/self/exe.
 */
#include "platform/digest.h"

#include "platform/encoding.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

using test::TempDir;
using test::writeFile;

// The digest of zero bytes, reused by the empty-file case so that both paths are held to the same
// value.
constexpr const char* kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The raw digest and both hex helpers are checked against the same expected strings, so a fault in
// the hex encoding shows up apart from a fault in hashing.
TEST(Sha256, KnownVectors) {
  const std::vector<unsigned char> digest = sha256Digest("abc");
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(hexEncode(digest.data(), 32), kAbcSha256);
  EXPECT_EQ(sha256BufferHex("abc", 3), kAbcSha256);
  EXPECT_EQ(sha256BufferHex("", 0), kEmptySha256);
  // At 56 bytes, the padding byte plus the 8-byte length no longer fits in one 64-byte block, so
  // this input takes the two-block path.
  const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(sha256BufferHex(twoBlocks.data(), twoBlocks.size()),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Parameterised by file size in bytes.
class Sha256FileTest : public testing::TestWithParam<std::size_t> {};

TEST_P(Sha256FileTest, MatchesTheDigestOfTheSameBytesInMemory) {
  TempDir dir;
  std::string content(GetParam(), '\0');
  // Fills the buffer with a pattern modulo 251. The pattern includes NUL and high bytes and does
  // not line up with powers of two, so a misplaced or repeated block changes the digest.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131 + 7) % 251);
  writeFile(dir / "data.bin", content);
  EXPECT_EQ(sha256FileHex((dir / "data.bin").string()), sha256BufferHex(content.data(), content.size()));
}

// Around the 256 KiB read block: the last read may be empty or a single byte.
INSTANTIATE_TEST_SUITE_P(Sizes, Sha256FileTest,
                         testing::Values(std::size_t{1}, std::size_t{262143}, std::size_t{262144},
                                         std::size_t{262145}, std::size_t{524288}, std::size_t{524289}));

// A file that exists but is empty must hash like an empty buffer, while a missing file gives "".
// The non-ASCII name checks that the path bytes reach the file system unchanged.
TEST(Sha256File, EmptyMissingAndNonAsciiPaths) {
  TempDir dir;
  writeFile(dir / "empty", "");
  EXPECT_EQ(sha256FileHex((dir / "empty").string()), kEmptySha256);
  EXPECT_EQ(sha256FileHex((dir / "missing").string()), "");
  writeFile(dir / "d\xc3\xa9j\xc3\xa0 vu.bin", "abc");
  EXPECT_EQ(sha256FileHex((dir / "d\xc3\xa9j\xc3\xa0 vu.bin").string()), kAbcSha256);
}

// Opening a directory may succeed, but hashing it must still report failure as "".
TEST(Sha256File, AFolderIsAFailure) {
  TempDir dir;
  EXPECT_EQ(sha256FileHex(dir.path().string()), "");
}

// 64 hex characters is 32 bytes. The second check ties the helper to the file the kernel reports
// for this process.
TEST(ExecutableSha256, HashesTheRunningProgram) {
  const std::string hex = executableSha256Hex();
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex, sha256FileHex("/proc/self/exe"));
}

} // namespace
} // namespace zarn
