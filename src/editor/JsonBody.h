#pragma once

#include <rapidjson/document.h>

#include <string>

namespace zarn {

/// Parses a whole response body as one JSON value after an optional UTF-8 byte-order mark.
/// True only when it parsed and the value is an object.
bool parseJsonObject(const std::string& body, rapidjson::Document& document);

} // namespace zarn
