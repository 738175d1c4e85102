/*
 * Builds the launcher's configuration from a JSON file in the launcher folder, using the example
 * file when the real one is absent. loadFrom reads the whole file, parses it as an object, copies
 * four string members, sets the platform query on the manifest URL and resolves the downloads
 * folder against the launcher folder. Each failure returns early with a message and leaves
 * configured false, as do credentials that are empty or begin with "YOUR_".
 */
#include "state/LauncherConfig.h"

#include "platform/constants.h"
#include "platform/folders.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr const char* kNoLauncherFolder = "Unable to resolve the launcher directory.";
constexpr const char* kNoContent =
    "launcher_config.json was not found next to the launcher executable. Copy it from "
    "launcher_config.example.json, fill in the Google OAuth credentials, and restart.";
constexpr const char* kNotJson = "launcher_config.json is not valid JSON.";
constexpr const char* kExamplePlaceholders =
    "Running from launcher_config.example.json. Create launcher_config.json with real Google OAuth credentials "
    "to enable sign-in.";
constexpr const char* kConfigPlaceholders =
    "The Google OAuth credentials in launcher_config.json are still placeholders. Replace the YOUR_ values with "
    "real credentials and restart.";
constexpr const char* kDefaultDownloadsFolder = "downloads";
constexpr std::string_view kPlatformParameter = "platform=";

/// The file's bytes; "" when it cannot be read. Stream reads report a folder as a failed read, not a throw.
std::string readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content;
  // Reads in 64 KiB blocks; the last short block fails the read but still has a nonzero count, so
  // it is appended before the loop ends.
  char block[64 * 1024];
  while (in.read(block, sizeof block) || in.gcount() > 0) content.append(block, static_cast<std::size_t>(in.gcount()));
  // Only a stream error empties the result; reaching the end of the file sets eof and fail, not
  // bad.
  if (in.bad()) return {};
  return content;
}

std::string resolveDownloadsFolder(const std::string& launcherFolder, std::string value) {
  // An empty member means "downloads" under the launcher folder: "/opt/zarn" yields
  // "/opt/zarn/downloads", and "../d" normalises to "/opt/d".
  if (value.empty()) value = kDefaultDownloadsFolder;
  // An absolute value replaces the launcher folder in the join.
  return (fs::path(launcherFolder) / fs::path(value)).lexically_normal().string();
}

} // namespace

LauncherConfig LauncherConfig::load() {
  return loadFrom(launcherDirectory());
}

LauncherConfig LauncherConfig::loadFrom(const std::string& launcherFolder) {
  LauncherConfig config;
  if (launcherFolder.empty()) {
    config.message = kNoLauncherFolder;
    return config;
  }

  fs::path chosen = fs::path(launcherFolder) / kConfigFileName;
  std::error_code ec;
  // An error while checking makes exists return false, so that case also falls back to the example
  // file.
  const bool usesExample = !fs::exists(chosen, ec);
  if (usesExample) chosen = fs::path(launcherFolder) / kExampleConfigFileName;

  const std::string content = readWholeFile(chosen);
  // An empty file and one that cannot be read get the same message.
  if (content.empty()) {
    config.message = kNoContent;
    return config;
  }

  rapidjson::Document document;
  if (!parseJsonObject(content, document)) {
    config.message = kNotJson;
    return config;
  }

  config.googleClientId = jsonStringMember(document, "google_client_id");
  config.googleClientSecret = jsonStringMember(document, "google_client_secret");
  config.editorUpdateManifestUrl = jsonStringMember(document, "editor_update_manifest_url");
  // A URL that the file leaves out stays empty and gets no platform parameter.
  if (!config.editorUpdateManifestUrl.empty()) {
    config.editorUpdateManifestUrl = withPlatformQuery(config.editorUpdateManifestUrl);
  }
  config.downloadsDirectory =
      resolveDownloadsFolder(launcherFolder, jsonStringMember(document, "downloads_directory"));

  // The fields read above stay filled even when this returns with configured false.
  if (isPlaceholderCredential(config.googleClientId) || isPlaceholderCredential(config.googleClientSecret)) {
    config.message = usesExample ? kExamplePlaceholders : kConfigPlaceholders;
    return config;
  }
  config.configured = true;
  return config;
}

bool isPlaceholderCredential(const std::string& text) {
  return text.empty() || text.starts_with("YOUR_");
}

std::string withPlatformQuery(const std::string& url) {
  // Looks for the first "platform=" anywhere in the URL; without one, "h/m.json" becomes
  // "h/m.json?platform=" plus the value, and "h/m?x=1" gets "&platform=" plus the value.
  const std::size_t match = url.find(kPlatformParameter);
  if (match == std::string::npos) {
    const char separator = url.find('?') == std::string::npos ? '?' : '&';
    return url + separator + std::string(kPlatformParameter) + kPlatformQueryValue;
  }
  const std::size_t valueStart = match + kPlatformParameter.size();
  const std::size_t valueEnd = url.find('&', valueStart);
  // Replaces only the old value, up to the next "&": "h/m?platform=old&x=1" keeps "&x=1" after the
  // new value.
  std::string result = url.substr(0, valueStart) + kPlatformQueryValue;
  if (valueEnd != std::string::npos) result += url.substr(valueEnd);
  return result;
}

} // namespace zarn
