#pragma once

#include <string>

namespace zarn {

/// The update manifest's texts for one run; each "" when the manifest lacks it.
struct UpdateManifest {
  std::string version;
  std::string url;
  std::string sha256;
  std::string plaintextSha256;
  std::string key;
};

enum class ManifestParse { Valid, NotJson, MissingVersionOrUrl };

/// Reads the manifest body: one JSON object; "version" and "url" must be non-empty texts.
ManifestParse parseUpdateManifest(const std::string& body, UpdateManifest& manifest);

} // namespace zarn
