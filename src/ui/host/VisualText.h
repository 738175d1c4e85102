#pragma once

#include <string>
#include <string_view>

// Text as it is drawn rather than as it is stored: right-to-left scripts in the order the eye reads them, Arabic
// letters in the forms they take inside a word. Stored text, comparisons, searches and edits keep the logical
// order; only what is drawn goes through here. Text is arbitrary bytes (names come from files and file names): it
// is read as the window draws it once made readable, each invalid or cut-off UTF-8 sequence one U+FFFD that takes no
// valid byte after it, and never past its end.
namespace zarn {

/// Whether `text` (UTF-8) holds characters that read right to left or directional controls, so that its drawn form
/// differs from it. Allocates nothing.
bool needsVisualOrder(std::string_view text);

/// `text` (UTF-8) in visual order by the Unicode bidirectional algorithm, its direction taken from its first
/// strong character, with Arabic letters joined and the directional and joining controls left out. A text that
/// does not need it comes back byte for byte.
std::string visualOrder(std::string_view text);

/// A path in visual order folder by folder: the folders stay in their left-to-right order, each name within
/// reads in its own direction.
std::string visualPathOrder(std::string_view path);

} // namespace zarn
