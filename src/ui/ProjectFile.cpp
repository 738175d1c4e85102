/*
 * Checks and trims the name typed for a new project and builds the three-line project file that
 * carries it.
 */
#include "ui/ProjectFile.h"

namespace zarn {

namespace {
constexpr std::string_view kForbiddenCharacters = "\"*/:<>?\\|";
constexpr const char* kLineEnd = "\r\n";
} // namespace

std::string projectNameFromField(std::string_view typed) {
  // Only the space character is trimmed, so a trailing tab stays; an empty or all-space field
  // gives npos and so an empty name.
  const std::size_t end = typed.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : typed.substr(0, end + 1));
}

bool isForbiddenProjectName(std::string_view name) {
  return name == "." || name == ".." || name.find_first_of(kForbiddenCharacters) != std::string_view::npos;
}

std::string projectFileText(std::string_view name) {
  std::string text = "TelvorProject:";
  text += kLineEnd;
  text += "  Name: ";
  text += name;
  text += kLineEnd;
  text += "  FormatVersion: 1";
  text += kLineEnd;
  return text;
}

} // namespace zarn
