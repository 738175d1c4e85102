/*
 * Tests of the launcher's Downloads page. Stalls on the update server's package or verification
 * endpoint hold a download in one state. Frames are then run until the download manager reports
 * the status a test wants. Each test reads the drawn text back from the frame and tells headings,
 * file lines and empty-page text apart by colour. It clicks the row buttons and checks both the
 * manager's entries and the files on disk.
 */
#include "DrawnText.h"
#include "InstallFixture.h"

#include "platform/formatting.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

// Packed ImU32 colours. Matching on colour stops one text, such as a status word, from being
// mistaken for another of the same wording.
constexpr ImU32 kHeading = 0xFFEBEBEB;
constexpr ImU32 kFileInfo = 0xFF969696;
constexpr ImU32 kEmptyText = 0xFF8C8C8C;

class DownloadsPageTest : public InstallFixture {
protected:
  // Runs frames until the first download entry has the given status. An empty list keeps it
  // waiting.
  bool framesUntilFirstEntryIs(DownloadStatus status) {
    return framesUntil([&] {
      const std::vector<DownloadEntry> downloads = manager().downloads();
      return !downloads.empty() && downloads.front().status == status;
    });
  }

  // The file line as the page writes it: the formatted size of the file on disk, " - ", then its
  // path. fs::file_size needs the package to exist.
  std::string fileInfo(const fs::path& package) {
    return formatByteSize(static_cast<std::int64_t>(fs::file_size(package))) + " - " + package.string();
  }
};

TEST_F(DownloadsPageTest, WithoutDownloadsThePageSaysSoAndOpensTheFolder) {
  writeInstallConfiguration(false);
  startOn(LauncherPage::Downloads);
  framesUntilIdle();
  frame();
  EXPECT_TRUE(findText("Downloads", kPageTitle));
  EXPECT_TRUE(findText("No package downloads in this session. Downloaded packages stay on disk and are reused when "
                       "the same version is requested again.",
                       kEmptyText));
  // No heading colour anywhere means the page drew no download row.
  EXPECT_FALSE(ui->drewColour(kHeading));

  clickButton("Open downloads folder");
  EXPECT_EQ(openedUrl(), downloadsFolder().string());
  // The folder exists after the click, even though no download ever created it.
  EXPECT_TRUE(fs::is_directory(downloadsFolder()));
}

TEST_F(DownloadsPageTest, DownloadingRowCancelsToAFailedRowWhoseRetryDownloadsAgain) {
  writeInstallConfiguration();
  publishEditor("3.0.0");
  stall(updateserver::Endpoint::Package);
  startOn(LauncherPage::Downloads);
  // The package endpoint stalls, so the transfer sits at exactly kStallPoint bytes. The page shows
  // that amount as 64.0 KB.
  ASSERT_TRUE(framesUntil([this] {
    const std::vector<DownloadEntry> downloads = manager().downloads();
    return !downloads.empty() && downloads.front().downloadedBytes == kStallPoint;
  }));
  frame();
  const std::uint64_t total = manager().downloads().front().totalBytes;
  EXPECT_TRUE(findText("ZARN Editor 3.0.0", kHeading));
  EXPECT_TRUE(findText("Downloading"));
  EXPECT_TRUE(findText("64.0 KB / " + formatByteSize(static_cast<std::int64_t>(total)), kProgressText));
  EXPECT_FALSE(buttonShown("Show"));
  EXPECT_FALSE(buttonShown("Delete"));

  // The server still sends nothing: the cancel itself ends the transfer.
  clickButton("Cancel");
  ASSERT_TRUE(framesUntilFirstEntryIs(DownloadStatus::Failed));
  // The stall is released only after the entry has failed. This proves that the cancel alone ended
  // the transfer, and it lets Retry's download complete.
  updates().releaseStalls();
  frame();
  EXPECT_TRUE(findText("Failed"));
  const std::string removed = "removed from disk - " + packageFile("3.0.0").string();
  EXPECT_TRUE(framesUntil([&] { return findText(removed, kFileInfo).has_value(); }))
      << "a cancelled download leaves no package";
  EXPECT_TRUE(buttonShown("Retry"));
  EXPECT_TRUE(buttonShown("Show"));
  EXPECT_TRUE(buttonShown("Delete"));
  EXPECT_FALSE(buttonShown("Cancel"));

  clickButton("Retry");
  framesUntilIdle();
  frame();
  // After Retry, the manager's state must reach Installed; its status message is printed if it
  // does not.
  ASSERT_EQ(manager().state(), EditorUpdateState::Installed) << manager().statusMessage();
  // A second download of the version, and its installation marks every entry of that version installed.
  const std::vector<DownloadEntry> downloads = manager().downloads();
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[0].status, DownloadStatus::Installed);
  EXPECT_EQ(downloads[1].status, DownloadStatus::Installed);
  const std::vector<DrawnText> texts = drawnTexts();
  const auto headings = std::count_if(texts.begin(), texts.end(), [](const DrawnText& text) {
    // The heading is written without spaces because drawnTexts reads only glyph quads, and a space
    // draws none. So "ZARN Editor 3.0.0" reads back as ZARNEditor3.0.0.
    return text.colour == kHeading && text.text == "ZARNEditor3.0.0";
  });
  // One heading per entry: the failed attempt and the retry both stay listed.
  EXPECT_EQ(headings, 2);
  EXPECT_TRUE(framesUntil([&] { return findText(fileInfo(packageFile("3.0.0")), kFileInfo).has_value(); }));
}

// A stalled verification holds the entry at Installing. The package is already on disk, so the row
// offers Show and Delete but not Retry or Cancel.
TEST_F(DownloadsPageTest, InstallingRowShowsTheFileAndDeleteOfTheInstalledRowKeepsTheEditor) {
  writeInstallConfiguration();
  publishEditor("3.0.0");
  stall(updateserver::Endpoint::Verification);
  startOn(LauncherPage::Downloads);
  ASSERT_TRUE(framesUntilFirstEntryIs(DownloadStatus::Installing));
  frame();
  const fs::path package = packageFile("3.0.0");
  EXPECT_TRUE(findText("Installing"));
  EXPECT_TRUE(framesUntil([&] { return findText(fileInfo(package), kFileInfo).has_value(); }));
  EXPECT_TRUE(buttonShown("Show"));
  EXPECT_TRUE(buttonShown("Delete"));
  EXPECT_FALSE(buttonShown("Retry"));
  EXPECT_FALSE(buttonShown("Cancel"));

  clickButton("Show");
  EXPECT_EQ(openedUrl(), downloadsFolder().string());

  updates().releaseStalls();
  ASSERT_TRUE(framesUntilFirstEntryIs(DownloadStatus::Installed));
  frame();
  EXPECT_TRUE(findText("Installed"));
  // Deleting an installed row removes its entry and package file. The unpacked editor and the
  // installed version are left as they were.
  clickButton("Delete");
  EXPECT_TRUE(manager().downloads().empty());
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(fs::is_regular_file(launcherFolder() / "editor" / "editor"));
  EXPECT_EQ(manager().installedVersion(), "3.0.0");
  frame();
  EXPECT_TRUE(findTextContaining("No package downloads in this session.", kEmptyText));
}

// The package is removed outside the launcher. The row switches to removed from disk, and its
// Delete still clears the entry.
TEST_F(DownloadsPageTest, PackageDeletedBehindTheLaunchersBackShowsRemovedFromDisk) {
  writeInstallConfiguration();
  publishEditor("3.0.0");
  startOn(LauncherPage::Downloads);
  framesUntilIdle();
  const fs::path package = packageFile("3.0.0");
  ASSERT_TRUE(framesUntil([&] { return findText(fileInfo(package), kFileInfo).has_value(); }));

  // Looked at again within the watch's pause.
  fs::remove(package);
  const std::string removed = "removed from disk - " + package.string();
  ASSERT_TRUE(framesUntil([&] { return findText(removed, kFileInfo).has_value(); }));
  clickButton("Delete");
  EXPECT_TRUE(manager().downloads().empty());
}

} // namespace
} // namespace zarn::test
