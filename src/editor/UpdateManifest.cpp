/*
 * Fills the manifest from a JSON body: the four top-level texts and, when "encryption" is an
 * object, its "key". All fields are assigned before version and url are checked, so
 * MissingVersionOrUrl still leaves the rest filled. NotJson returns before touching the manifest.
 */
#include "editor/UpdateManifest.h"

#include "state/JsonDocument.h"

namespace zarn {

ManifestParse parseUpdateManifest(const std::string& body, UpdateManifest& manifest) {
  rapidjson::Document document;
  if (!parseJsonObject(body, document)) return ManifestParse::NotJson;

  manifest.version = jsonStringMember(document, "version");
  manifest.url = jsonStringMember(document, "url");
  manifest.sha256 = jsonStringMember(document, "sha256");
  manifest.plaintextSha256 = jsonStringMember(document, "plaintext_sha256");
  if (const auto encryption = document.FindMember("encryption");
      encryption != document.MemberEnd() && encryption->value.IsObject()) {
    manifest.key = jsonStringMember(encryption->value, "key");
  }
  if (manifest.version.empty() || manifest.url.empty()) return ManifestParse::MissingVersionOrUrl;
  return ManifestParse::Valid;
}

} // namespace zarn
