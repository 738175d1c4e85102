/*
 * Maps two adjacent pages, makes the second one inaccessible, and lets place copy text so that its
 * last byte is the final readable byte. The free helpers build truncated multi-byte characters and
 * hex names for such cases.
 */
#include "PageEnd.h"

#include "platform/encoding.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace zarn::test {

PageEnd::PageEnd() : pageSize_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
  void* pages = mmap(nullptr, pageSize_ * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return;
  // Only the second page is locked. If that fails, both pages are unmapped and first_ stays null,
  // so ready() reports false.
  if (mprotect(static_cast<char*>(pages) + pageSize_, pageSize_, PROT_NONE) != 0) {
    munmap(pages, pageSize_ * 2);
    return;
  }
  first_ = static_cast<char*>(pages);
}

PageEnd::~PageEnd() {
  if (first_ != nullptr) munmap(first_, pageSize_ * 2);
}

std::string_view PageEnd::place(std::string_view text) const {
  // With 4096-byte pages and three bytes of text, start is offset 4093, and the byte after the
  // text is the first byte of the locked page.
  char* start = first_ + pageSize_ - text.size();
  std::memcpy(start, text.data(), text.size());
  return {start, text.size()};
}

std::vector<std::string> cutOffSequences() {
  std::vector<std::string> cut;
  for (const std::string whole : {"ש", "ل", "€", "\U0001F600"}) {
    // Lengths run from 1 to one short of the whole, so a four-byte character yields its first 1, 2
    // and 3 bytes.
    for (std::size_t length = 1; length < whole.size(); ++length) {
      cut.push_back(whole.substr(0, length));
    }
  }
  return cut;
}

std::string hexOf(std::string_view text) {
  return hexEncode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::uint32_t>(text.size()));
}

} // namespace zarn::test
