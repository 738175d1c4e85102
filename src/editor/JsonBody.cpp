/*
 * Drops one leading UTF-8 byte-order mark, then parses the rest by its explicit length, so the
 * view needs no terminator; only a parsed object counts as success.
 */
#include "editor/JsonBody.h"

#include <string_view>

namespace zarn {

namespace {
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
}

bool parseJsonObject(const std::string& body, rapidjson::Document& document) {
  std::string_view text = body;
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  document.Parse(text.data(), text.size());
  return !document.HasParseError() && document.IsObject();
}

} // namespace zarn
