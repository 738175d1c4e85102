/*
 * Sends an artifact's SHA-256 digest to the verification endpoint on the manifest URL's host and
 * port, and turns the reply into a yes or no with a reason. `requestBody` builds the JSON body
 * with the writer, and the client uses the manager's verification timeouts. A watch on the
 * manager's request stop lets a cancel end the POST while it runs. Each failed step puts a fixed
 * message, or one with the HTTP status, in `error` and returns false at once.
 */
#include "editor/ArtifactAuthenticity.h"

#include "editor/EditorUpdateManager.h"
#include "platform/https_client.h"
#include "platform/request_stop.h"
#include "state/JsonDocument.h"
#include "editor/UpdateText.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zarn {

namespace {
constexpr const char* kVerifyPath = "/v1/artifacts/verify";
constexpr const char* kJsonContentType = "application/json";
constexpr const char* kInvalidManifestUrl = "Invalid manifest URL.";
constexpr const char* kUnreachable = "Could not reach auth server for SHA-256 verification.";
constexpr const char* kInvalidJson = "Invalid JSON returned by verification endpoint.";
constexpr const char* kMissingGenuine = "Verification response missing genuine field.";
constexpr const char* kNotGenuine = "Artifact SHA-256 verification failed: binary is not genuine.";

/// {"sha256":"…"} without white space. The digest comes from the manifest, so it is escaped like any text:
/// a well-formed digest needs no escaping and goes out unchanged.
std::string requestBody(const std::string& sha256) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("sha256");
  // The explicit length sends the whole digest, even one with embedded NUL bytes, instead of
  // stopping at the first one.
  writer.String(sha256.data(), static_cast<rapidjson::SizeType>(sha256.size()));
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}
} // namespace

bool verifyPackageAuthenticity(const EditorUpdateManager& manager, const std::string& sha256, std::string& error) {
  // The verification endpoint lives on the manifest's host and port.
  HttpsUrl server;
  if (!splitHttpsUrl(manager.manifestUrl(), server)) {
    error = kInvalidManifestUrl;
    return false;
  }

  const auto client = makeHttpsClient(server.host, server.port, manager.options().verification);
  // The watch lives until the function returns, so it covers the whole POST below.
  const RequestStop::Watch watch(manager.requestStop(), *client);
  const httplib::Result result = client->Post(kVerifyPath, requestBody(sha256), kJsonContentType);
  if (!result) {
    error = kUnreachable;
    return false;
  }
  if (result->status != 200) {
    error = "Auth server returned HTTP " + std::to_string(result->status) + " on verification.";
    return false;
  }
  rapidjson::Document document;
  if (!parseJsonObject(result->body, document)) {
    error = kInvalidJson;
    return false;
  }
  const auto genuine = document.FindMember("genuine");
  // A missing field and a field of any other type, such as the string "true", are both reported as
  // missing.
  if (genuine == document.MemberEnd() || !genuine->value.IsBool()) {
    error = kMissingGenuine;
    return false;
  }
  if (!genuine->value.GetBool()) {
    error = kNotGenuine;
    return false;
  }
  return true;
}

} // namespace zarn
