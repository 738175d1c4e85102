/*
 * Builds a demo folder tree from one root: the constructor derives every path, createFolders makes
 * the directories, copyLauncherFiles copies two assets from a built launcher folder,
 * writeLauncherConfig writes a JSON config, and one of the two browser functions fills
 * bin/xdg-open. The config, the browser script and the refresh token list are written through
 * replaceFile, so each appears at its path only by a rename. Refresh tokens are kept one per line
 * and read back into a sorted set without duplicates or blank lines. Failing steps return false
 * and, except for writeRefreshTokens, leave a message in `error`.
 */
#include "demo/DemoFolder.h"

#include "platform/file_writing.h"
#include "platform/folders.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace zarn::demo {

namespace {

constexpr const char* kFolderName = "zarn-launcher-demo";
constexpr const char* kConfigFileName = "launcher_config.json";
constexpr const char* kUiFontFileName = "Roboto-Medium.ttf";
constexpr const char* kShowcaseFileName = "background.png";
constexpr const char* kDownloadsFolderName = "downloads";
constexpr const char* kXdgOpen = "xdg-open";

/// Writes the whole file aside and renames it over the target, so that no reader sees half of it.
bool replaceFile(const fs::path& path, const std::string& content, fs::perms permissions, std::string& error) {
  const fs::path aside = path.string() + ".tmp";
  if (writeWholeFileToDisk(aside.string(), content) != FileWriteResult::Written) {
    error = "cannot write " + aside.string();
    return false;
  }
  std::error_code ec;
  // Permissions are applied before the rename, so the file never shows up at `path` with wider
  // access; a permissions failure skips the rename.
  fs::permissions(aside, permissions, ec);
  if (!ec) fs::rename(aside, path, ec);
  if (ec) {
    error = "cannot put " + path.string() + " in place: " + ec.message();
    return false;
  }
  return true;
}

/// `text` as one single-quoted shell word.
std::string shellWord(const std::string& text) {
  std::string quoted = "'";
  // Each embedded quote closes the word, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

/// Arguments of env(1) that give a program this process's own values of `names` (env wants every unset before
/// the first assignment) and drop the demo's `dropped` variables.
std::string environmentArguments(const std::vector<std::string>& names, const std::vector<std::string>& dropped) {
  std::string unsets;
  std::string assignments;
  // For example, with HOME set to /h and PATH unset, dropping A gives " -u A -u PATH HOME='/h'".
  for (const std::string& name : dropped) unsets += " -u " + name;
  for (const std::string& name : names) {
    if (hasEnvironmentValue(name)) {
      assignments += " " + name + "=" + shellWord(environmentValue(name));
    } else {
      unsets += " -u " + name;
    }
  }
  return unsets + assignments;
}

} // namespace

// Only paths are computed here; nothing is created, and editorRuns and demoLock name files rather
// than folders.
DemoFolder::DemoFolder(fs::path rootFolder)
    : root(std::move(rootFolder)),
      launcher(root / "launcher"),
      home(root / "home"),
      tls(root / "tls"),
      server(root / "server"),
      refreshTokens(root / "provider-refresh-tokens"),
      bin(root / "bin"),
      editorRuns(root / "editor-runs.txt"),
      runtime(root / "runtime"),
      demoLock(root / "demo.lock") {}

// A non-empty XDG_DATA_HOME wins; otherwise the folder goes under HOME/.local/share, which is a
// relative path when HOME is empty too.
fs::path defaultDemoFolder() {
  const std::string dataHome = environmentValue("XDG_DATA_HOME");
  if (!dataHome.empty()) return fs::path(dataHome) / kFolderName;
  return fs::path(environmentValue("HOME")) / ".local" / "share" / kFolderName;
}

bool createFolders(const DemoFolder& folder, std::string& error) {
  // The refresh token file, editor runs file and lock are not folders and are not made here;
  // create_directories succeeds on folders that already exist, and the first failure stops the
  // loop.
  for (const fs::path& path : {folder.launcher, folder.home, folder.tls, folder.server, folder.bin, folder.runtime}) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
      error = "cannot create " + path.string() + ": " + ec.message();
      return false;
    }
  }
  std::error_code ec;
  // owner_all replaces the existing bits, so the runtime folder ends up readable and writable by
  // its owner only.
  fs::permissions(folder.runtime, fs::perms::owner_all, ec);
  if (ec) error = "cannot keep " + folder.runtime.string() + " to its owner: " + ec.message();
  return !ec;
}

bool copyLauncherFiles(const fs::path& builtLauncherFolder, const DemoFolder& folder, std::string& error) {
  for (const char* name : {kUiFontFileName, kShowcaseFileName}) {
    std::error_code ec;
    // update_existing copies only when the source is newer, leaving a newer file already in the
    // demo folder as it is.
    fs::copy_file(builtLauncherFolder / name, folder.launcher / name, fs::copy_options::update_existing, ec);
    if (ec) {
      error = "cannot copy " + (builtLauncherFolder / name).string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool writeLauncherConfig(const DemoFolder& folder, const DemoConfiguration& configuration, std::string& error) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("google_client_id");
  writer.String(configuration.clientId.c_str());
  writer.Key("google_client_secret");
  writer.String(configuration.clientSecret.c_str());
  writer.Key("editor_update_manifest_url");
  writer.String(configuration.manifestUrl.c_str());
  writer.Key("downloads_directory");
  // The downloads folder is always the relative name "downloads", whatever the configuration
  // holds.
  writer.String(kDownloadsFolderName);
  writer.EndObject();
  return replaceFile(folder.launcher / kConfigFileName, std::string(buffer.GetString(), buffer.GetSize()) + "\n",
                     fs::perms::owner_read | fs::perms::owner_write, error);
}

bool useStandInBrowser(const DemoFolder& folder, const fs::path& standInBrowser, std::string& error) {
  const fs::path link = folder.bin / kXdgOpen;
  std::error_code ec;
  // A failed removal, e.g. when no link exists yet, is not reported, since create_symlink resets
  // the error code.
  fs::remove(link, ec);
  fs::create_symlink(standInBrowser, link, ec);
  if (ec) error = "cannot link " + link.string() + ": " + ec.message();
  return !ec;
}

bool useDesktopBrowser(const DemoFolder& folder, const std::string& xdgOpen, std::string& error) {
  // The script records the current process's values of the four variables when it is written and
  // passes its own arguments on to xdg-open through "$@".
  const std::string script = "#!/bin/sh\n"
                             "# Written by zarn-demo: the desktop's browser gets the user's own environment.\n"
                             "exec /usr/bin/env" +
                             environmentArguments({"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PATH"},
                                                  {"SSL_CERT_FILE", "ZARN_STAND_IN_EDITOR_RECORD"}) +
                             " " + shellWord(xdgOpen) + " \"$@\"\n";
  const fs::path target = folder.bin / kXdgOpen;
  std::error_code ec;
  // Any earlier entry, such as a link made by useStandInBrowser, is removed first; a failed
  // removal is ignored.
  fs::remove(target, ec);
  return replaceFile(target, script, fs::perms::owner_all, error);
}

std::set<std::string> readRefreshTokens(const DemoFolder& folder) {
  std::set<std::string> tokens;
  // A missing or unreadable file gives an empty set, because the loop reads nothing.
  std::ifstream in(folder.refreshTokens);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) tokens.insert(line);
  }
  return tokens;
}

bool writeRefreshTokens(const DemoFolder& folder, const std::set<std::string>& tokens) {
  std::ostringstream lines;
  for (const std::string& token : tokens) lines << token << '\n';
  std::string error;
  // The error message is dropped; callers only learn whether the write succeeded.
  return replaceFile(folder.refreshTokens, lines.str(), fs::perms::owner_read | fs::perms::owner_write, error);
}

} // namespace zarn::demo
