#pragma once

#include "state/JsonDocument.h"

#include <string>

namespace zarn {

/// The configuration read once at start-up from "launcher_config.json" (or its example) next to the executable.
struct LauncherConfig {
  std::string googleClientId;
  std::string googleClientSecret;
  /// With its `platform` query parameter set; empty when the file gives no URL.
  std::string editorUpdateManifestUrl;
  /// Absolute and lexically normalised.
  std::string downloadsDirectory;
  /// Why the launcher is not configured; empty when it is.
  std::string message;
  bool configured = false;

  /// Loads from the launcher's own folder. Never fails: problems end up in `message`.
  static LauncherConfig load();
  /// The same steps with the launcher folder given; an empty folder is one that cannot be resolved.
  static LauncherConfig loadFrom(const std::string& launcherFolder);
};

inline constexpr const char* kConfigFileName = "launcher_config.json";
inline constexpr const char* kExampleConfigFileName = "launcher_config.example.json";

/// True for an empty text or one that begins with "YOUR_".
bool isPlaceholderCredential(const std::string& text);

/// The URL with its `platform` query parameter set to this platform's value.
std::string withPlatformQuery(const std::string& url);

} // namespace zarn
