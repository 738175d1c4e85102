/*
 * Tests package extraction using zips that the update server's writeZip builds in a temp folder.
 * extract creates the staging folder under launcher/, so a name that climbs one or two levels
 * would land inside the temp folder where the test can see it. The name cases check
 * isSafeEntryName and extraction together. Other tests cover folder entries, links, permissions,
 * damaged or foreign files and cancelling.
 */
#include "editor/PackageArchive.h"

#include "support/TempDir.h"
#include "update_server/PackageBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

using updateserver::ZipEntry;

class PackageArchiveTest : public ::testing::Test {
protected:
  fs::path makeZip(const std::vector<ZipEntry>& entries) {
    const fs::path path = temp / "package.zip";
    std::string error;
    EXPECT_TRUE(updateserver::writeZip(path, entries, error)) << error;
    return path;
  }
  ExtractResult extract(const fs::path& zip, bool cancelled = false) {
    fs::create_directories(staging());
    // The flag is set before the call, so only a cancel that is already pending at the start is
    // exercised.
    const std::atomic<bool> cancel{cancelled};
    return extractPackage(zip.string(), staging().string(), cancel);
  }
  fs::path staging() const { return temp / "launcher" / "editor-staging"; }

  TempDir temp;
};

// One entry name, whether isSafeEntryName must accept it, and, for accepted names, the path where
// it must land.
struct NameCase {
  const char* name;
  bool safe;
  /// Where a safe entry lands, relative to the staging folder.
  const char* target;
};

class EntryNameTest : public PackageArchiveTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(EntryNameTest, ExtractsSafeNamesAndStopsAtOthers) {
  const NameCase& c = GetParam();
  EXPECT_EQ(isSafeEntryName(c.name), c.safe);
  // A safe first entry comes before the tested one, so an unsafe name has to stop extraction
  // part-way.
  const ExtractResult result = extract(makeZip({{"first.txt", "1"}, {c.name, "payload"}}));
  if (c.safe) {
    EXPECT_EQ(result, ExtractResult::Extracted);
    EXPECT_EQ(readFile(staging() / c.target), "payload");
  } else {
    EXPECT_EQ(result, ExtractResult::Stopped);
    // Nothing lands outside the staging folder.
    std::size_t outside = 0;
    // Counts regular files anywhere under the temp folder other than the zip and whatever sits in
    // staging, where first.txt may remain.
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
      const std::string relative = entry.path().lexically_relative(temp.path()).string();
      if (entry.is_regular_file() && relative != "package.zip" && !relative.starts_with("launcher/editor-staging/")) {
        ++outside;
      }
    }
    EXPECT_EQ(outside, 0u);
  }
}

// Rejected: absolute paths with either slash, names with a colon such as a drive letter, and any
// .. segment with either separator. Accepted: a leading ./ that is dropped, "..." and "a..b" and
// "..x" as ordinary names, and a backslash read as a folder separator.
INSTANTIATE_TEST_SUITE_P(Names, EntryNameTest,
                         ::testing::Values(NameCase{"/tools/x", false, ""}, NameCase{"\\tools\\x", false, ""},
                                           NameCase{"C:x", false, ""}, NameCase{"a:b", false, ""},
                                           NameCase{"../x", false, ""}, NameCase{"bin/../../x", false, ""},
                                           NameCase{"bin\\..\\x", false, ""}, NameCase{"..", false, ""},
                                           NameCase{"bin/..", false, ""}, NameCase{"./bin/x", true, "bin/x"},
                                           NameCase{"bin/.../x", true, "bin/.../x"},
                                           NameCase{"a..b/x", true, "a..b/x"}, NameCase{"..x", true, "..x"},
                                           NameCase{"bin\\x", true, "bin/x"}));

TEST_F(PackageArchiveTest, SkipsFolderEntriesAndCreatesFoldersFromFilePaths) {
  // The empty/ folder entry is skipped, so no empty folder appears, while deep/er is created for
  // the file inside it.
  ASSERT_EQ(extract(makeZip({{"empty/", "", ZipEntry::Kind::Folder}, {"deep/er/file.txt", "f"}})),
            ExtractResult::Extracted);
  EXPECT_FALSE(fs::exists(staging() / "empty"));
  EXPECT_EQ(readFile(staging() / "deep" / "er" / "file.txt"), "f");
}

TEST_F(PackageArchiveTest, WritesLinksAsRegularFilesAndKeepsExecutableBits) {
  // The link entry's target text is written as a plain file. The 0755 and 0644 entries show that
  // the owner's execute bit is carried over.
  ASSERT_EQ(extract(makeZip({{"link", "/etc/passwd", ZipEntry::Kind::SymbolicLink},
                             {"editor", "#!/bin/sh\n", ZipEntry::Kind::File, 0755},
                             {"data.txt", "d", ZipEntry::Kind::File, 0644}})),
            ExtractResult::Extracted);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(staging() / "link")));
  EXPECT_EQ(readFile(staging() / "link"), "/etc/passwd");
  struct stat info {};
  ASSERT_EQ(::stat((staging() / "editor").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
  ASSERT_EQ(::stat((staging() / "data.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & S_IXUSR, 0u);
}

TEST_F(PackageArchiveTest, NeverWritesThroughALinkAlreadyInTheFolder) {
  fs::create_directories(staging());
  writeFile(temp / "victim.txt", "safe");
  // A symlink already at file.txt inside staging points outside the folder; extraction must stop
  // rather than write through it.
  fs::create_symlink(temp / "victim.txt", staging() / "file.txt");
  EXPECT_EQ(extract(makeZip({{"file.txt", "overwritten"}})), ExtractResult::Stopped);
  EXPECT_EQ(readFile(temp / "victim.txt"), "safe");
}

TEST_F(PackageArchiveTest, RefusesWhatIsNotAnArchive) {
  writeFile(temp / "text", "not an archive at all, just some text");
  // An empty file and a missing path count as unreadable, just like plain text.
  writeFile(temp / "empty", "");
  EXPECT_EQ(extract(temp / "text"), ExtractResult::NotReadable);
  EXPECT_EQ(extract(temp / "empty"), ExtractResult::NotReadable);
  EXPECT_EQ(extract(temp / "missing"), ExtractResult::NotReadable);
}

TEST_F(PackageArchiveTest, StopsAtADamagedEntry) {
  // Bytes that do not compress, so that the entry's data spans most of the archive.
  const std::vector<unsigned char> random = updateserver::randomBytes(4096);
  const std::string content(random.begin(), random.end());
  std::string bytes = readFile(makeZip({{"a.txt", content}}));
  // Flipping one byte well inside the entry's data must give Stopped, not NotReadable, so the
  // archive still opens and only that entry fails.
  bytes[1000] ^= 0x55;
  writeFile(temp / "damaged.zip", bytes);
  EXPECT_EQ(extract(temp / "damaged.zip"), ExtractResult::Stopped);
}

TEST_F(PackageArchiveTest, CancelStopsBeforeTheFirstEntry) {
  EXPECT_EQ(extract(makeZip({{"a.txt", "a"}}), true), ExtractResult::Stopped);
  EXPECT_FALSE(fs::exists(staging() / "a.txt"));
}

TEST_F(PackageArchiveTest, ArchiveWithoutEntriesIsExtracted) {
  // A zip with no entries is a success that leaves staging empty.
  EXPECT_EQ(extract(makeZip({})), ExtractResult::Extracted);
  EXPECT_TRUE(fs::is_empty(staging()));
}

} // namespace
} // namespace zarn::test
