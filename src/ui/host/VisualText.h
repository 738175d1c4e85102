#pragma once

#include <string>
#include <string_view>

// Text as it is drawn rather than as it is stored: right-to-left scripts in the order the eye reads them, Arabic
// letters in the forms they take inside a word. Stored text, comparisons, searches and edits keep the logical
// order; only what is drawn goes through here.
namespace zarn {

/// Whether `text` (UTF-8) holds characters that read right to left, so that its drawn form differs from it.
/// Allocates nothing.
bool needsVisualOrder(std::string_view text);

/// `text` (UTF-8) in visual order by the Unicode bidirectional algorithm, its direction taken from its first
/// strong character, with Arabic letters joined.
std::string visualOrder(std::string_view text);

/// A path in visual order folder by folder: the folders stay in their left-to-right order, each name within
/// reads in its own direction.
std::string visualPathOrder(std::string_view path);

} // namespace zarn
