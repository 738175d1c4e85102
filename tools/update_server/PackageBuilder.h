#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Building editor packages for the development update server: ZIP archives and the encrypted container.
namespace zarn::updateserver {

/// One entry of a hand-made archive. The name is stored exactly as given, unsafe names included.
struct ZipEntry {
  enum class Kind { File, Folder, SymbolicLink };
  std::string name;
  /// The file's bytes, or the link's target.
  std::string content;
  Kind kind = Kind::File;
  /// Unix permission bits recorded for a file.
  std::uint32_t permissions = 0644;
};

enum class ZipCompression { Deflate, Store };

/// Writes an archive holding exactly `entries`, in order.
bool writeZip(const std::filesystem::path& zipPath, const std::vector<ZipEntry>& entries, std::string& error);

/// Archives every file under `folder` (names relative to it, '/' separated), streaming from the files.
bool zipFolder(const std::filesystem::path& folder, const std::filesystem::path& zipPath, ZipCompression compression,
               std::string& error);

/// Encrypts `plainPath` into the container format with AES-256-GCM, a random nonce and the 32-byte `key`.
bool encryptToContainer(const std::filesystem::path& plainPath, const std::filesystem::path& containerPath,
                        const std::vector<unsigned char>& key, std::string& error);

/// `count` random bytes from OpenSSL; empty when the generator fails.
std::vector<unsigned char> randomBytes(std::size_t count);

/// Standard base64 with "=" padding.
std::string base64Encode(const std::vector<unsigned char>& bytes);

} // namespace zarn::updateserver
