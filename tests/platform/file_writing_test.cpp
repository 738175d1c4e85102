/*
 * Checks writeWholeFileToDisk's three outcomes. A successful write replaces all earlier bytes,
 * including a longer old content. A missing parent folder fails at opening. A device that accepts
 * the open but refuses the data fails at writing.
 */
#include "platform/file_writing.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace zarn {
namespace {

TEST(WriteWholeFileToDisk, ReplacesTheWholeContent) {
  test::TempDir dir;
  const std::string path = (dir / "file").string();
  test::writeFile(path, "a longer earlier content");
  // The explicit length 11 keeps the embedded NUL and the CR LF in the string. The result must be
  // byte-exact, with no text-mode conversion and no leftover tail from the older, longer content.
  EXPECT_EQ(writeWholeFileToDisk(path, std::string("new\r\n\0bytes", 11)), FileWriteResult::Written);
  EXPECT_EQ(test::readFile(path), std::string("new\r\n\0bytes", 11));
}

TEST(WriteWholeFileToDisk, MissingFolderIsNotOpened) {
  test::TempDir dir;
  EXPECT_EQ(writeWholeFileToDisk((dir / "missing" / "file").string(), "text"), FileWriteResult::NotOpened);
}

TEST(WriteWholeFileToDisk, DeviceWithNoSpaceLeftIsNotWritten) {
  // On Linux, /dev/full opens normally but every write fails for lack of space, which separates
  // NotWritten from NotOpened.
  EXPECT_EQ(writeWholeFileToDisk("/dev/full", "text"), FileWriteResult::NotWritten);
}

} // namespace
} // namespace zarn
