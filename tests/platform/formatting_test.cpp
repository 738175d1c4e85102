/*
 * Tests the human-readable formatters. Byte counts pick a unit first and then round to one
 * decimal. Epoch seconds and file modification times are shown to the minute in the local zone.
 * The time cases pin TZ for each test and call tzset so the C library rereads it, then restore it
 * afterwards.
 */
#include "platform/formatting.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>

namespace zarn {
namespace {

struct SizeCase {
  std::int64_t bytes;
  const char* text;
};

class FormatByteSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FormatByteSizeTest, PicksTheUnitBeforeRounding) {
  EXPECT_EQ(formatByteSize(GetParam().bytes), GetParam().text);
}

// Negative counts clamp to "0 B". GB is the largest unit: 2^40 bytes prints as "1024.0 GB", and
// INT64_MAX / 2^30 prints as 8589934592.0.
INSTANTIATE_TEST_SUITE_P(Counts, FormatByteSizeTest,
                         testing::Values(SizeCase{-5, "0 B"}, SizeCase{0, "0 B"}, SizeCase{1, "1 B"},
                                         SizeCase{1023, "1023 B"}, SizeCase{1024, "1.0 KB"},
                                         SizeCase{1536, "1.5 KB"}, SizeCase{1048575, "1024.0 KB"},
                                         SizeCase{1048576, "1.0 MB"}, SizeCase{1073741824, "1.0 GB"},
                                         SizeCase{1099511627776, "1024.0 GB"},
                                         SizeCase{INT64_MAX, "8589934592.0 GB"}));

/// Runs a test in a fixed time zone; POSIX "UTC-1" is one hour east of UTC.
class LocalTimeTest : public testing::Test {
protected:
  void SetUp() override {
    // The environment object is made inside the optional so TearDown can end it at a chosen
    // moment.
    env_.emplace().set("TZ", "UTC-1");
    // tzset makes the C library reread TZ, which it would otherwise have cached.
    tzset();
  }
  void TearDown() override {
    // The environment object is destroyed before tzset, so the library rereads TZ as it stands
    // after that.
    env_.reset();
    tzset();
  }
  std::optional<test::ScopedEnvironment> env_;
};

TEST_F(LocalTimeTest, FormatsMinutesInTheLocalZone) {
  // Zero and negative times give "", so a zero timestamp means "no time" rather than the epoch.
  EXPECT_EQ(formatLocalTime(0), "");
  EXPECT_EQ(formatLocalTime(-10), "");
  // One second past the epoch, cut to the minute and moved one hour east, gives 01:00.
  EXPECT_EQ(formatLocalTime(1), "1970-01-01 01:00");
  EXPECT_EQ(formatLocalTime(1714548600), "2024-05-01 08:30");
}

TEST_F(LocalTimeTest, FileModifiedTimeOfAFileAndOfNothing) {
  test::TempDir dir;
  test::writeFile(dir / "f", "x");
  // Sets the file's modification time from a system-clock second so it can be compared with the
  // same moment passed to formatLocalTime.
  std::filesystem::last_write_time(
      dir / "f", std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1714548600))));
  EXPECT_EQ(fileModifiedTime((dir / "f").string()), "2024-05-01 08:30");
  // A missing file gives "" instead of a time.
  EXPECT_EQ(fileModifiedTime((dir / "missing").string()), "");
}

} // namespace
} // namespace zarn
