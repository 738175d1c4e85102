#include "state/JsonDocument.h"

namespace zarn {

bool parseJsonObject(const std::string& text, rapidjson::Document& document) {
  // Parsing from a pointer and a length reads through an encoded stream, which skips a byte-order mark. The
  // iterative parser keeps its nesting on the heap: a deeply nested answer must not overflow the stack.
  document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  return !document.HasParseError() && document.IsObject();
}

std::string jsonStringMember(const rapidjson::Value& object, const char* name) {
  // FindMember walks the members in order and compares names by length and bytes, so the first one wins.
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return {};
  return std::string(member->value.GetString(), member->value.GetStringLength());
}

} // namespace zarn
