/*
 * Tests decryption of the encrypted package container, using containers that the update server's
 * encryptToContainer builds with a fixed 32-byte key. decrypt reads package.zip and writes
 * package.zip.decrypted.zip in a temp folder, passing the key as base64 text. The damage cases
 * rewrite single header fields and bytes to check each error message, and whether the failure
 * comes before the output is opened. Other tests cover key spellings and lengths, outputs that
 * cannot be opened or written or that stand as a symlink, and telling containers from other files
 * by their magic.
 */
#include "editor/PackageContainer.h"

#include "support/TempDir.h"
#include "support/ThreadStartRefusal.h"
#include "update_server/PackageBuilder.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace zarn::test {
namespace {

using updateserver::base64Encode;

// A fixed key from a formula, the same in every run. Tests derive wrong keys from it by cutting a
// byte, adding one or flipping a bit.
const std::vector<unsigned char> kKey = [] {
  std::vector<unsigned char> key(32);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(0xF0 + i * 7);
  return key;
}();

// Written at the output path beforehand, so a test can tell whether a failed decryption touched an
// earlier output.
constexpr const char* kPrevious = "previous output";

class PackageContainerTest : public ::testing::Test {
protected:
  std::filesystem::path input() const { return temp / "package.zip"; }
  std::filesystem::path output() const { return temp / "package.zip.decrypted.zip"; }

  /// Writes `plain` encrypted with `key` as the input container and returns the container's bytes.
  std::string writeContainer(const std::string& plain, const std::vector<unsigned char>& key = kKey) {
    writeFile(temp / "plain", plain);
    std::string error;
    EXPECT_TRUE(updateserver::encryptToContainer(temp / "plain", input(), key, error)) << error;
    return readFile(input());
  }

  bool decrypt(const std::string& keyText, std::string& error) {
    return decryptPackage(input().string(), output().string(), keyText, error);
  }

  TempDir temp;
};

TEST_F(PackageContainerTest, DecryptsPayloadsAroundTheChunkSize) {
  // Sizes 0, 1, 65536, 65537 and 200000 cover an empty payload, a single byte, one ending exactly
  // on a 65536-byte boundary, one just past it and one spanning several.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{65537},
                                 std::size_t{200000}}) {
    std::string plain(size, '\0');
    // A byte pattern that varies along the payload, so a chunk written twice, dropped or out of
    // order would change the output.
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 31 + i / 251);
    writeContainer(plain);
    std::string error = "untouched";
    ASSERT_TRUE(decrypt(base64Encode(kKey), error)) << size << ": " << error;
    // On success the error string must be left as it was.
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(readFile(output()), plain) << size;
  }
}

TEST_F(PackageContainerTest, DecryptsWhenNoWriterThreadCanStart) {
  const std::string plain(200000, 'w');
  writeContainer(plain);
  std::string error;
  {
    // While the refusal lives, decryption must still complete and write the whole payload.
    const ThreadStartRefusal refusal;
    ASSERT_TRUE(decrypt(base64Encode(kKey), error)) << error;
  }
  EXPECT_EQ(readFile(output()), plain);
}

TEST_F(PackageContainerTest, AcceptsEveryKeySpelling) {
  writeContainer("zip bytes");
  std::string standard = base64Encode(kKey);
  // 32 bytes encode to 44 base64 characters with exactly one '=' pad, which the variants below
  // rely on.
  ASSERT_EQ(standard.back(), '=');
  std::string urlSafe = standard.substr(0, standard.size() - 1);
  // The URL-safe spelling drops the pad and maps '+' to '-' and '/' to '_'.
  for (char& c : urlSafe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  // Carriage return, newline, space and tab are inserted after the 20th character. Every spelling,
  // including one with text after the pad, must decode to the same key.
  const std::string broken = standard.substr(0, 20) + "\r\n \t" + standard.substr(20);
  for (const std::string& key : {standard, urlSafe, broken, standard + "ignored after the pad"}) {
    std::string error;
    EXPECT_TRUE(decrypt(key, error)) << key << ": " << error;
    EXPECT_EQ(decodePackageKey(key), kKey) << key;
  }
}

TEST_F(PackageContainerTest, RefusesAKeyOfTheWrongLengthBeforeOpeningAnything) {
  std::vector<unsigned char> shortKey(kKey.begin(), kKey.end() - 1);
  std::vector<unsigned char> longKey = kKey;
  longKey.push_back(1);
  writeFile(output(), kPrevious);
  // An empty key, a 31-byte key and a 33-byte key all fail with the length message even though the
  // input does not exist. So the key is checked before the input is opened, and the earlier output
  // stays as written.
  for (const std::string& key : {std::string(), base64Encode(shortKey), base64Encode(longKey)}) {
    std::string error;
    EXPECT_FALSE(decryptPackage((temp / "missing").string(), output().string(), key, error));
    EXPECT_EQ(error, "Invalid decryption key length.");
  }
  EXPECT_EQ(readFile(output()), kPrevious);
}

struct DamageCase {
  const char* name;
  /// Changes the container bytes; the plaintext is "zip bytes" repeated.
  std::function<void(std::string&)> damage;
  const char* message;
  /// Whether the failure comes before the output is opened, leaving an earlier file as it was.
  bool outputUntouched;
};

class ContainerDamageTest : public PackageContainerTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ContainerDamageTest, FailsWithItsMessage) {
  const std::string plain = [] {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "zip bytes ";
    return text;
  }();
  std::string container = writeContainer(plain);
  GetParam().damage(container);
  writeFile(input(), container);
  writeFile(output(), kPrevious);

  std::string error;
  EXPECT_FALSE(decrypt(base64Encode(kKey), error));
  EXPECT_EQ(error, GetParam().message);
  EXPECT_EQ(readFile(input()), container);
  if (GetParam().outputUntouched) {
    EXPECT_EQ(readFile(output()), kPrevious);
  } else {
    // The whole payload was decrypted but not authenticated; the caller must throw it away.
    EXPECT_EQ(readFile(output()).size(), plain.size());
  }
}

// Writes `size` big-endian into bytes 12 to 19: i = 0 puts the top byte in byte 12. For example, a
// size of 0x0102 leaves 0x01 in byte 18 and 0x02 in byte 19.
void setPayloadSize(std::string& container, std::uint64_t size) {
  for (int i = 0; i < 8; ++i) container[12 + i] = static_cast<char>(size >> (56 - 8 * i));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, ContainerDamageTest,
    ::testing::Values(
        DamageCase{"TooSmall", [](std::string& c) { c.resize(47); },
                   "Encrypted file is too small to contain valid container header.", true},
        DamageCase{"NotMagic", [](std::string& c) { c = std::string(48, 'x'); }, "Invalid container magic bytes.",
                   true},
        DamageCase{"Version2", [](std::string& c) { c[8] = 2; },
                   "Unsupported container format version or parameters.", true},
        DamageCase{"Nonce16", [](std::string& c) { c[9] = 16; },
                   "Unsupported container format version or parameters.", true},
        DamageCase{"Tag12", [](std::string& c) { c[10] = 12; },
                   "Unsupported container format version or parameters.", true},
        DamageCase{"PayloadSizeOneMore", [](std::string& c) { setPayloadSize(c, c.size() - 47); },
                   "Container file size does not match declared payload size.", true},
        DamageCase{"PayloadSizeOneLess", [](std::string& c) { setPayloadSize(c, c.size() - 49); },
                   "Container file size does not match declared payload size.", true},
        DamageCase{"PayloadSizeHuge", [](std::string& c) { setPayloadSize(c, ~std::uint64_t{0}); },
                   "Container file size does not match declared payload size.", true},
        DamageCase{"TrailingByte", [](std::string& c) { c.push_back('\0'); },
                   "Container file size does not match declared payload size.", true},
        DamageCase{"CiphertextChanged", [](std::string& c) { c[40] ^= 1; },
                   "Authentication tag verification failed: artifact has been tampered with or key is invalid.",
                   false},
        DamageCase{"TagChanged", [](std::string& c) { c.back() ^= 1; },
                   "Authentication tag verification failed: artifact has been tampered with or key is invalid.",
                   false},
        DamageCase{"NonceChanged", [](std::string& c) { c[25] ^= 1; },
                   "Authentication tag verification failed: artifact has been tampered with or key is invalid.",
                   false}),
    CaseName());

// Flipping the top bit of the key's first byte fails at the tag check, with the same message as
// tampering.
TEST_F(PackageContainerTest, WrongKeyFailsTheTagCheck) {
  writeContainer("zip bytes");
  std::vector<unsigned char> other = kKey;
  other[0] ^= 0x80;
  std::string error;
  EXPECT_FALSE(decrypt(base64Encode(other), error));
  EXPECT_EQ(error, "Authentication tag verification failed: artifact has been tampered with or key is invalid.");
}

TEST_F(PackageContainerTest, ReservedByteIsIgnored) {
  std::string container = writeContainer("zip bytes");
  // Byte 11 is changed to 0x7F and decryption still succeeds, so that byte is not checked.
  container[11] = '\x7F';
  writeFile(input(), container);
  std::string error;
  EXPECT_TRUE(decrypt(base64Encode(kKey), error)) << error;
  EXPECT_EQ(readFile(output()), "zip bytes");
}

TEST_F(PackageContainerTest, ReportsInputAndOutputThatCannotBeOpened) {
  std::string error;
  EXPECT_FALSE(decryptPackage((temp / "missing").string(), output().string(), base64Encode(kKey), error));
  EXPECT_EQ(error, "Could not open encrypted file for reading.");

  writeContainer("zip bytes");
  // A missing folder in the output path makes opening the output fail after the input opened fine.
  EXPECT_FALSE(decryptPackage(input().string(), (temp / "no-folder" / "out").string(), base64Encode(kKey), error));
  EXPECT_EQ(error, "Could not open output file for writing.");
}

/// While it lives, no file of this process may grow beyond `bytes`: a write past it fails as on a full disk.
class FileSizeLimit {
public:
  // SIGXFSZ is ignored while the limit holds, so a write past the limit returns an error instead
  // of ending the process. Only the soft limit is lowered, and the destructor restores the old
  // limit and handler.
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

TEST_F(PackageContainerTest, ReportsAnOutputThatCannotBeWritten) {
  // 300000 bytes of plaintext against a 100000-byte limit makes a write fail part-way through.
  writeContainer(std::string(300000, 'z'));
  std::string error;
  {
    const FileSizeLimit limit(100000);
    EXPECT_FALSE(decrypt(base64Encode(kKey), error));
  }
  EXPECT_EQ(error, "Could not write the decrypted package.");
}

TEST_F(PackageContainerTest, OutputIsCreatedAnewWhateverStoodAtItsName) {
  writeContainer("zip bytes");
  writeFile(temp / "outside", "someone else's file");
  // A symlink at the output path points to another file. Decryption must replace the link with a
  // new file and leave its target unchanged.
  std::filesystem::create_symlink(temp / "outside", output());
  std::string error;
  ASSERT_TRUE(decrypt(base64Encode(kKey), error)) << error;
  EXPECT_EQ(readFile(output()), "zip bytes");
  EXPECT_FALSE(std::filesystem::is_symlink(output()));
  EXPECT_EQ(readFile(temp / "outside"), "someone else's file");
}

TEST_F(PackageContainerTest, TellsContainersByTheirMagic) {
  writeFile(temp / "empty", "");
  // A file holding only the first seven magic bytes, a zip header and a missing file are all
  // refused. Only the full eight bytes, with the trailing NUL included, count as a container.
  writeFile(temp / "seven", "TELVOR1");
  writeFile(temp / "zip", "PK\x03\x04 and more");
  writeFile(temp / "magic", std::string("TELVOR1\0", 8) + "anything");
  EXPECT_FALSE(isEncryptedPackage((temp / "empty").string()));
  EXPECT_FALSE(isEncryptedPackage((temp / "seven").string()));
  EXPECT_FALSE(isEncryptedPackage((temp / "zip").string()));
  EXPECT_FALSE(isEncryptedPackage((temp / "missing").string()));
  EXPECT_TRUE(isEncryptedPackage((temp / "magic").string()));
}

} // namespace
} // namespace zarn::test
