/*
 * Builds the update server's packages: zip archives from an entry list or from a folder's files,
 * with Unix modes kept in each entry's external attributes, and an AES-256-GCM container around
 * any file. Both zip writers open the archive with createArchive, add entries whose data libzip
 * reads only when finishArchive closes it, and discard the archive at the first failure. The
 * container is a 32-byte header, the ciphertext of the file's own length, then the 16-byte tag.
 * randomBytes supplies the nonce, and base64Encode turns bytes such as a key into text.
 */
#include "update_server/PackageBuilder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <system_error>
#include <zip.h>

namespace fs = std::filesystem;

namespace zarn::updateserver {

namespace {

// Fills bytes 0 to 7 of the container header.
constexpr std::array<unsigned char, 8> kMagic = {'T', 'E', 'L', 'V', 'O', 'R', '1', 0};
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;
// Encryption reads and writes 1 MiB at a time, so memory use stays the same for any file size.
constexpr std::size_t kChunkSize = 1 << 20;
// The length is given explicitly because the bytes contain NUL characters that would end a C
// string early.
constexpr std::string_view kEmptyArchive{"PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22};

// Lets unique_ptr free the OpenSSL context on every return path of encryptToContainer.
struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::string zipError(zip_t* archive, const char* what) {
  return std::string(what) + ": " + zip_strerror(archive);
}

// Puts the Unix type and mode in the high 16 bits, read together with ZIP_OPSYS_UNIX; folders and
// links get fixed modes, and files keep only the low 12 bits of entry.permissions, so 0100644
// gives (S_IFREG | 0644) << 16.
std::uint32_t unixAttributes(const ZipEntry& entry) {
  switch (entry.kind) {
  case ZipEntry::Kind::Folder:
    return (S_IFDIR | 0755u) << 16;
  case ZipEntry::Kind::SymbolicLink:
    return (S_IFLNK | 0777u) << 16;
  case ZipEntry::Kind::File:
    break;
  }
  return (S_IFREG | (entry.permissions & 07777u)) << 16;
}

/// Opens an archive for writing; closing it (zip_close) writes it out.
zip_t* createArchive(const fs::path& zipPath, std::string& error) {
  int code = 0;
  // ZIP_TRUNCATE replaces an existing archive at the path instead of adding to it.
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_error_t zipError;
    // zip_open reports only a numeric code, so it is turned into a message through a temporary
    // zip_error_t that zip_error_fini must release.
    zip_error_init_with_code(&zipError, code);
    error = std::string("cannot create ") + zipPath.string() + ": " + zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
  }
  return archive;
}

bool finishArchive(zip_t* archive, std::string& error) {
  // When zip_close fails the archive stays open, so it is discarded to free it.
  if (zip_close(archive) == 0) return true;
  error = zipError(archive, "cannot write the archive");
  zip_discard(archive);
  return false;
}

} // namespace

bool writeZip(const fs::path& zipPath, const std::vector<ZipEntry>& entries, std::string& error) {
  if (entries.empty()) {
    // libzip writes no file at all for an archive without entries: write the lone end record by hand.
    std::ofstream out(zipPath, std::ios::binary | std::ios::trunc);
    out.write(kEmptyArchive.data(), static_cast<std::streamsize>(kEmptyArchive.size()));
    // A failed open leaves the stream failed, so flush reports both an open and a write failure.
    if (out.flush()) return true;
    error = "cannot write " + zipPath.string();
    return false;
  }
  zip_t* archive = createArchive(zipPath, error);
  if (!archive) return false;
  for (const ZipEntry& entry : entries) {
    zip_int64_t index = -1;
    if (entry.kind == ZipEntry::Kind::Folder) {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The buffer is read when the archive is closed; `entries` outlives that.
      zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
      // ZIP_FL_OVERWRITE lets a later entry with the same name replace an earlier one instead of
      // failing.
      index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
      // A source the archive did not take is still owned here and freed; once added, the archive
      // owns it.
      if (index < 0 && source) zip_source_free(source);
    }
    // Folders go through the same attribute step, so each entry gets its mode from unixAttributes.
    if (index < 0 || zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                      ZIP_OPSYS_UNIX, unixAttributes(entry)) != 0) {
      error = zipError(archive, ("cannot add " + entry.name).c_str());
      zip_discard(archive);
      return false;
    }
  }
  return finishArchive(archive, error);
}

bool zipFolder(const fs::path& folder, const fs::path& zipPath, ZipCompression compression, std::string& error) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) {
    error = "cannot list " + folder.string() + ": " + ec.message();
    return false;
  }
  // Sorting makes the entry order depend only on the paths, not on the order the listing returns
  // them.
  std::sort(files.begin(), files.end());

  zip_t* archive = createArchive(zipPath, error);
  if (!archive) return false;
  for (const fs::path& file : files) {
    // Names are relative with forward slashes: folder/bin/run becomes "bin/run".
    const std::string name = file.lexically_relative(folder).generic_string();
    // Start 0 and length -1 take the whole file, and it is read when the archive is closed, so
    // each file must still exist then.
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0 && source) zip_source_free(source);
    struct stat info {};
    // The mode from stat is stored whole, type bits included; Store keeps the entry uncompressed,
    // otherwise libzip's default method applies.
    const bool described =
        index >= 0 && ::stat(file.c_str(), &info) == 0 &&
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(info.st_mode) << 16) == 0 &&
        (compression == ZipCompression::Deflate ||
         zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0);
    if (!described) {
      error = zipError(archive, ("cannot add " + name).c_str());
      zip_discard(archive);
      return false;
    }
  }
  return finishArchive(archive, error);
}

std::vector<unsigned char> randomBytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  // An empty vector means RAND_bytes failed (or count was 0); encryptToContainer tests the nonce
  // for that.
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) return {};
  return bytes;
}

std::string base64Encode(const std::vector<unsigned char>& bytes) {
  // Room for 4 characters per started 3 bytes plus the NUL that EVP_EncodeBlock writes: 32 bytes
  // need 44 characters in a 45-byte buffer, and the resize drops the NUL.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                     static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

bool encryptToContainer(const fs::path& plainPath, const fs::path& containerPath,
                        const std::vector<unsigned char>& key, std::string& error) {
  std::error_code ec;
  const std::uintmax_t payloadSize = fs::file_size(plainPath, ec);
  const std::vector<unsigned char> nonce = randomBytes(kNonceSize);
  // A missing file, a key that is not 32 bytes or a failed nonce all give the same message.
  if (ec || key.size() != kKeySize || nonce.empty()) {
    error = "cannot encrypt " + plainPath.string() + ": no such file, a bad key or no random bytes";
    return false;
  }
  std::ifstream in(plainPath, std::ios::binary);
  std::ofstream out(containerPath, std::ios::binary | std::ios::trunc);
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  // The cipher is set first without key or nonce so that the nonce length can be set to 12 before
  // both are loaded.
  if (!in || !out || !context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
    error = "cannot set up the encryption of " + plainPath.string();
    return false;
  }

  // Layout: bytes 0 to 7 the magic, 8 the constant 1, 9 the nonce size, 10 the tag size, 11 zero,
  // 12 to 19 the plaintext size, 20 to 31 the nonce.
  std::array<unsigned char, 32> header{};
  std::copy(kMagic.begin(), kMagic.end(), header.begin());
  header[8] = 1;
  header[9] = kNonceSize;
  header[10] = kTagSize;
  // Most significant byte first: i = 0 shifts by 56, so a size of 0x0102 puts 0x01 at byte 18 and
  // 0x02 at byte 19.
  for (int i = 0; i < 8; ++i) header[12 + i] = static_cast<unsigned char>(payloadSize >> (56 - 8 * i));
  std::copy(nonce.begin(), nonce.end(), header.begin() + 20);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());

  std::vector<unsigned char> plain(kChunkSize);
  std::vector<unsigned char> cipher(kChunkSize + kTagSize);
  // A short last read sets the fail bit, but gcount still counts the bytes read, and they are
  // encrypted before the loop ends.
  while (in) {
    in.read(reinterpret_cast<char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
    const auto got = static_cast<int>(in.gcount());
    if (got == 0) break;
    int produced = 0;
    if (EVP_EncryptUpdate(context.get(), cipher.data(), &produced, plain.data(), got) != 1) {
      error = "encryption failed";
      return false;
    }
    out.write(reinterpret_cast<const char*>(cipher.data()), produced);
  }
  int produced = 0;
  std::array<unsigned char, kTagSize> tag{};
  // The tag can be read only after the final step.
  if (EVP_EncryptFinal_ex(context.get(), cipher.data(), &produced) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) {
    error = "encryption failed";
    return false;
  }
  out.write(reinterpret_cast<const char*>(cipher.data()), produced);
  out.write(reinterpret_cast<const char*>(tag.data()), tag.size());
  // close flushes the stream, so a failed write anywhere above shows in the state checked next.
  out.close();
  if (!out) {
    error = "cannot write " + containerPath.string();
    return false;
  }
  return true;
}

} // namespace zarn::updateserver
