#pragma once

#include <rapidjson/document.h>

#include <string>

// Small JSON documents held in memory: the configuration file and the servers' answers.
namespace zarn {

/// Parses the whole text as one JSON value (a leading UTF-8 byte-order mark is skipped).
/// True only when it parsed and the value is an object.
bool parseJsonObject(const std::string& text, rapidjson::Document& document);

/// The first member of `object` with exactly this name, when it is a string; otherwise "".
std::string jsonStringMember(const rapidjson::Value& object, const char* name);

} // namespace zarn
