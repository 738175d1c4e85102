#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text placed at the very end of a readable page that an unreadable one follows, so that reading a byte past its
// end crashes the test, in code built with the sanitizers or not (a C library that is not instrumented included).
namespace zarn::test {

class PageEnd {
public:
  PageEnd();
  ~PageEnd();
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;

  /// Whether the two pages could be made.
  bool ready() const { return first_ != nullptr; }
  /// `text` as its own bytes right before the unreadable page, with no terminating zero; valid until the next call.
  std::string_view place(std::string_view text) const;

private:
  std::size_t pageSize_ = 0;
  char* first_ = nullptr;
};

/// The cut-off forms of characters of two, three and four bytes: a lead byte followed by fewer of the
/// continuation bytes than it announces, at every point the character can be cut.
std::vector<std::string> cutOffSequences();

/// The bytes of `text` spelled out, to name a case.
std::string hexOf(std::string_view text);

} // namespace zarn::test
