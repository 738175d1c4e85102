#include "ui/host/ReadableUtf8.h"

namespace zarn {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr char32_t kReplacementCodePoint = 0xFFFD;

/// The bytes at `at` that form one character, or, for an invalid sequence, the longest start of one that could
/// still have become a character (at least one byte); `valid` says which. Reads nothing past the end of `text`.
struct Sequence {
  std::size_t length;
  bool valid;
};

Sequence sequenceAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, true};
  // Well-formed sequences by their lead byte: how many bytes follow, and the range of the first of them (the
  // others are all 80..BF). The narrow ranges exclude overlong forms, surrogates and code points past U+10FFFF.
  std::size_t following = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    following = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    following = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t length = 1;
  for (; length <= following; ++length) {
    if (at + length >= text.size()) return {length, false};
    const auto next = static_cast<unsigned char>(text[at + length]);
    if (next < low || next > high) return {length, false};
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

} // namespace

std::size_t characterLength(std::string_view text, std::size_t at) { return sequenceAt(text, at).length; }

char32_t decodeCharacter(std::string_view text, std::size_t& at) {
  const Sequence sequence = sequenceAt(text, at);
  const std::string_view bytes = text.substr(at, sequence.length);
  at += sequence.length;
  if (!sequence.valid) {
    return kReplacementCodePoint;
  }
  // The lead byte's payload bits by sequence length; each byte after it carries six.
  constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  auto character = static_cast<char32_t>(static_cast<unsigned char>(bytes[0]) & kLeadBits[bytes.size()]);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    character = (character << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
  }
  return character;
}

bool isReadableUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const Sequence sequence = sequenceAt(text, at);
    if (!sequence.valid) return false;
    at += sequence.length;
  }
  return true;
}

std::string readableUtf8(std::string_view text) {
  std::string readable;
  readable.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Sequence sequence = sequenceAt(text, at);
    if (sequence.valid) {
      readable.append(text.substr(at, sequence.length));
    } else {
      readable.append(kReplacementCharacter);
    }
    at += sequence.length;
  }
  return readable;
}

} // namespace zarn
