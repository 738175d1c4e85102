#include "state/LauncherSettings.h"

#include "platform/data_protection.h"
#include "platform/file_writing.h"
#include "platform/folders.h"
#include "state/SettingsText.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr const char* kSettingsFileName = "Launcher.conf";
constexpr const char* kGeneralSection = "[General]";
constexpr const char* kLineEnd = "\r\n";

constexpr const char* kRefreshTokenKey = "auth/refreshToken";
constexpr const char* kUserNameKey = "auth/userName";
constexpr const char* kUserEmailKey = "auth/userEmail";
constexpr const char* kInstallPathKey = "install/path";
constexpr const char* kDefaultLocationKey = "projects/defaultLocation";
constexpr const char* kLastAddedLocationKey = "projects/lastAddedLocation";
constexpr const char* kProjectCountKey = "Projects\\size";
constexpr std::string_view kProjectKeyPrefix = "Projects\\";

/// A file may announce any count; more records than this are never made, so a damaged count cannot exhaust
/// memory. It is far beyond any real project list.
constexpr std::int32_t kMaxProjectRecords = 100000;

struct KeyLine {
  std::string key;
  std::string value;
};

/// Splits a trimmed line at its first "="; false for a line without one.
bool splitKeyLine(const std::string& line, KeyLine& out) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  out.key = percentDecode(trimConfText(std::string_view(line).substr(0, equals)));
  out.value = percentDecode(trimConfText(std::string_view(line).substr(equals + 1)));
  return true;
}

/// Leading white space and a sign are allowed; reading stops at the first non-digit; out-of-range values clamp.
std::int64_t readInteger(const std::string& text) {
  return std::strtoll(text.c_str(), nullptr, 10);
}

std::int32_t readInteger32(const std::string& text) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(readInteger(text), INT32_MIN, INT32_MAX));
}

/// Calls `visit` with every key line of the file, from the start; comment and section lines go to `other`.
template <typename Visit, typename Other>
void forEachLine(std::istream& in, Visit visit, Other other) {
  in.clear();
  in.seekg(0);
  std::string raw;
  KeyLine keyLine;
  while (std::getline(in, raw)) {
    const std::string line = trimConfText(raw);
    if (line.empty()) continue;
    if (other(line)) continue;
    if (splitKeyLine(line, keyLine)) visit(keyLine);
  }
}

void appendLine(std::string& text, const std::string& key, const std::string& escapedValue) {
  text += escapeConfKey(key);
  text += '=';
  text += escapedValue;
  text += kLineEnd;
}

std::string protectedTokenText(const std::string& token) {
  // When the token cannot be protected it is left out rather than written in the clear; the user then signs in
  // again at the next start, and a refused key file is named on standard error.
  return token.empty() ? std::string() : protectForCurrentUser(token);
}

std::string tokenFromFile(const std::string& value) {
  if (!isProtectedText(value)) return value;
  return unprotectForCurrentUser(value).value_or(std::string());
}

} // namespace

LauncherSettings::LauncherSettings() {
  const std::string folder = userDataDirectory();
  if (!folder.empty()) filePath_ = (fs::path(folder) / kSettingsFileName).string();
}

LauncherSettings::LauncherSettings(std::string filePath) : filePath_(std::move(filePath)) {}

std::string LauncherSettings::installPath() const {
  return installPath_.empty() ? launcherDirectory() : installPath_;
}

void LauncherSettings::toggleFavorite(const std::string& path) {
  const auto record = std::find_if(projects_.begin(), projects_.end(),
                                   [&](const ProjectRecord& candidate) { return candidate.path == path; });
  if (record != projects_.end()) record->favorite = !record->favorite;
}

void LauncherSettings::setFavorite(const std::string& path, bool favorite) {
  const auto record = std::find_if(projects_.begin(), projects_.end(),
                                   [&](const ProjectRecord& candidate) { return candidate.path == path; });
  if (record != projects_.end()) record->favorite = favorite;
}

void LauncherSettings::clearAuth() {
  refreshToken_.clear();
  userName_.clear();
  userEmail_.clear();
}

bool LauncherSettings::save() const {
  if (filePath_.empty()) return false;

  std::string text = std::string(kGeneralSection) + kLineEnd;
  appendLine(text, kRefreshTokenKey, escapeConfValue(protectedTokenText(refreshToken_)));
  if (!userName_.empty()) appendLine(text, kUserNameKey, escapeConfValue(userName_));
  if (!userEmail_.empty()) appendLine(text, kUserEmailKey, escapeConfValue(userEmail_));
  appendLine(text, kInstallPathKey, escapeConfValue(installPath_));
  appendLine(text, kDefaultLocationKey, escapeConfValue(defaultLocation_));
  appendLine(text, kLastAddedLocationKey, escapeConfValue(lastAddedLocation_));
  appendLine(text, kProjectCountKey, std::to_string(projects_.size()));
  for (std::size_t i = 0; i < projects_.size(); ++i) {
    const ProjectRecord& record = projects_[i];
    const std::string prefix = std::string(kProjectKeyPrefix) + std::to_string(i + 1) + "\\";
    appendLine(text, prefix + "name", escapeConfValue(record.name));
    appendLine(text, prefix + "path", escapeConfValue(record.path));
    appendLine(text, prefix + "lastOpened", std::to_string(record.lastOpened));
    appendLine(text, prefix + "favorite", record.favorite ? "true" : "false");
    if (!record.targetPlatform.empty()) {
      appendLine(text, prefix + "targetPlatform", escapeConfValue(record.targetPlatform));
    }
    if (!record.editorVersion.empty()) appendLine(text, prefix + "editorVersion", escapeConfValue(record.editorVersion));
  }

  const fs::path target(filePath_);
  std::error_code ignored;
  fs::create_directories(target.parent_path(), ignored);
  const std::string temporary = filePath_ + ".tmp";
  if (writeWholeFileToDisk(temporary, text) != FileWriteResult::Written) return false;
  std::error_code moved;
  fs::rename(temporary, target, moved);
  return !moved;
}

bool LauncherSettings::load() {
  const std::string path = filePath_;
  *this = LauncherSettings(path);
  if (filePath_.empty()) return false;
  // A folder opens as a stream on Linux, but it is no file that can be read.
  std::error_code ec;
  if (fs::is_directory(filePath_, ec)) return false;
  std::ifstream in{fs::path(filePath_)};
  if (!in) return false;

  // Pass 1: the six settings count only inside the General section.
  bool inGeneral = false;
  forEachLine(
      in,
      [&](const KeyLine& line) {
        if (!inGeneral) return;
        if (line.key == kRefreshTokenKey) refreshToken_ = tokenFromFile(line.value);
        else if (line.key == kUserNameKey) userName_ = line.value;
        else if (line.key == kUserEmailKey) userEmail_ = line.value;
        else if (line.key == kInstallPathKey) installPath_ = line.value;
        else if (line.key == kDefaultLocationKey) defaultLocation_ = line.value;
        else if (line.key == kLastAddedLocationKey) lastAddedLocation_ = line.value;
      },
      [&](const std::string& line) {
        if (line.front() == '#' || line.front() == ';') return true;
        if (line.front() == '[' && line.back() == ']') {
          inGeneral = line == kGeneralSection;
          return true;
        }
        return false;
      });

  // Pass 2: the record count, wherever it stands. Comment and section lines never carry its key.
  const auto noOtherLines = [](const std::string&) { return false; };
  std::int32_t count = 0;
  forEachLine(
      in, [&](const KeyLine& line) { if (line.key == kProjectCountKey) count = readInteger32(line.value); },
      noOtherLines);
  if (count <= 0) return true;
  projects_.resize(static_cast<std::size_t>(std::min(count, kMaxProjectRecords)));

  // Pass 3: "Projects\<number>\<field>" keys fill the records they address.
  forEachLine(
      in,
      [&](const KeyLine& line) {
        if (!line.key.starts_with(kProjectKeyPrefix)) return;
        const std::size_t fieldStart = line.key.find('\\', kProjectKeyPrefix.size());
        if (fieldStart == std::string::npos) return;
        const std::int32_t number = readInteger32(
            line.key.substr(kProjectKeyPrefix.size(), fieldStart - kProjectKeyPrefix.size()));
        if (number < 1 || static_cast<std::size_t>(number) > projects_.size()) return;
        ProjectRecord& record = projects_[static_cast<std::size_t>(number) - 1];
        const std::string_view field = std::string_view(line.key).substr(fieldStart + 1);
        if (field == "name") record.name = line.value;
        else if (field == "path") record.path = line.value;
        else if (field == "targetPlatform") record.targetPlatform = line.value;
        else if (field == "editorVersion") record.editorVersion = line.value;
        else if (field == "lastOpened") record.lastOpened = readInteger(line.value);
        else if (field == "favorite") record.favorite = line.value == "true" || line.value == "1";
      },
      noOtherLines);

  sortProjectsByLastOpened(projects_);
  return true;
}

} // namespace zarn
