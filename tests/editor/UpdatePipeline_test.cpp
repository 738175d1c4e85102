/*
 * Drives the editor update manager end to end against a local HTTPS update server, checking its
 * final state, status message, Downloads list and files on disk. PipelineTest adds paths for the
 * package, its partial and decrypted copies, and ways to fault the server's endpoints. The main
 * table pairs an arrange function, which sets up the server and disk and returns the manifest URL,
 * with the expected outcome and a file check. Further tests cancel stalled requests and
 * mid-extraction, end connections with resets through ResettingRelay, and reuse or replace
 * packages. Others count progress, plant links, and check certificates and exact request targets.
 */
#include "EntryOpeningHold.h"
#include "ResettingRelay.h"
#include "UpdateTestSupport.h"

#include "platform/digest.h"
#include "platform/startup_signals.h"
#include "support/TempDir.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

using updateserver::Endpoint;
using updateserver::Fault;
using updateserver::FaultKind;
using updateserver::ZipEntry;

// The version the server publishes. Entries and the installed version file carry this form.
constexpr const char* kVersion = "1.2.0+b7";
// The same version with '+' turned into '_', as used in the package's file name on disk.
constexpr const char* kSanitizedVersion = "1.2.0_b7";

// expectEntriesAfter treats FirstFailed and VersionFailed alike: one Failed entry for kVersion.
// The table uses FirstFailed for failures while fetching or storing the package, and VersionFailed
// for later ones during decryption, verification or install.
enum class EntriesAfter { None, FirstFailed, VersionFailed, VersionInstalled };

class PipelineTest : public UpdateFixture {
public:
  fs::path package() const { return packagePath(kSanitizedVersion); }
  // The download is written here first and becomes package() only once it is complete.
  fs::path partFile() const { return package().string() + ".part"; }
  fs::path decryptedCopy() const { return package().string() + ".decrypted.zip"; }
  std::string url() const { return server.manifestUrl(); }
  // Used by the Unreachable rows. The manager must find nothing answering there.
  std::string closedUrl() const { return "https://127.0.0.1:" + std::to_string(closedPort()) + "/manifest"; }
  // Prefix match over every request the server recorded, so "/packages" matches any package path.
  bool requested(const std::string& pathPrefix) {
    const auto requests = server.server().requests();
    return std::any_of(requests.begin(), requests.end(),
                       [&](const updateserver::RecordedRequest& r) { return r.target.starts_with(pathPrefix); });
  }
  // Status and body matter only for fault kinds that use them. The defaults serve the others.
  void fault(Endpoint endpoint, FaultKind kind, int status = 0, std::string body = {}) {
    server.server().setFault(endpoint, Fault{kind, status, std::move(body)});
  }
  // Published editor zips carry "new" in this file, and installEditor leaves "old". The marker
  // shows which editor occupies the managed folder.
  std::string managedMarker() const { return readFile(managedFolder() / "data" / "marker.txt"); }
  bool exists(const fs::path& path) const {
    // Passing an error code makes a path that cannot be checked read as absent instead of
    // throwing.
    std::error_code ec;
    return fs::exists(path, ec);
  }

  // Set by rows that need a path that cannot be changed. The test skips when the guard could not
  // take effect.
  std::unique_ptr<ImmutableGuard> immutable;
};

// One row of the outcome table. The manager runs with arrange's URL and must end with these
// values.
struct OutcomeCase {
  const char* name;
  /// Prepares the server and the disk; returns the manifest URL the manager gets.
  std::string (*arrange)(PipelineTest&);
  // The manager's state once the run has ended.
  EditorUpdateState state;
  std::string message;
  EntriesAfter entries;
  // Extra checks on disk and on the recorded requests, run after the shared checks.
  void (*checkFiles)(PipelineTest&);
};

class PipelineOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// The run created neither the downloads folder nor the staging folder.
void expectUntouched(PipelineTest& t) {
  EXPECT_FALSE(t.exists(t.downloadsFolder()));
  EXPECT_FALSE(t.exists(t.stagingFolder()));
}

// Neither the partial download nor the finished package is left behind.
void expectDownloadRemoved(PipelineTest& t) {
  EXPECT_FALSE(t.exists(t.partFile()));
  EXPECT_FALSE(t.exists(t.package()));
}

/// The package stays for the next run; the decrypted copy goes.
void expectInstallFailedKeepingPackage(PipelineTest& t) {
  EXPECT_TRUE(t.exists(t.package()));
  EXPECT_FALSE(t.exists(t.decryptedCopy()));
}

/// A run that fails once it has begun to fetch or install a package leaves the editor that was there as it was.
bool failsOverAnOldEditor(const OutcomeCase& row) {
  // Only these two outcomes get an old editor installed first and checked afterwards.
  return row.entries == EntriesAfter::FirstFailed || row.entries == EntriesAfter::VersionFailed;
}

void expectOldEditorKept(PipelineTest& t) {
  // installEditor writes the version file with a CRLF ending, so "0.9" reads back as "0.9\r\n".
  EXPECT_EQ(t.managedMarker(), "old");
  EXPECT_EQ(readFile(t.managedFolder() / ".telvor_editor_version"), "0.9\r\n");
  EXPECT_TRUE(fs::is_regular_file(t.managedFolder() / "editor"));
}

/// The Downloads list a run leaves: nothing, or the one entry of the published version with its package file.
void expectEntriesAfter(PipelineTest& t, const EditorUpdateManager& manager, EntriesAfter after) {
  const std::vector<DownloadEntry> entries = manager.downloads();
  if (after == EntriesAfter::None) {
    EXPECT_TRUE(entries.empty());
    return;
  }
  // ASSERT stops the check before entries[0] is read when the count differs.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].version, kVersion);
  EXPECT_EQ(entries[0].filePath, t.package().string());
  const DownloadStatus expected =
      after == EntriesAfter::VersionInstalled ? DownloadStatus::Installed : DownloadStatus::Failed;
  EXPECT_EQ(entries[0].status, expected);
}

// fs::is_empty throws for a path that does not exist, so this check also requires the staging
// folder to remain.
void expectEmptyStaging(PipelineTest& t) {
  expectInstallFailedKeepingPackage(t);
  EXPECT_TRUE(fs::is_empty(t.stagingFolder()));
}

// Checks that the managed folder was replaced, not merged: old-only.txt is gone. Only the package
// stays, while the partial file, decrypted copy and staging folder are removed.
void expectInstalled(PipelineTest& t) {
  EXPECT_EQ(readFile(t.managedFolder() / ".telvor_editor_version"), std::string(kVersion) + "\r\n");
  EXPECT_EQ(t.managedMarker(), "new");
  EXPECT_TRUE(fs::is_regular_file(t.managedFolder() / "editor"));
  EXPECT_FALSE(t.exists(t.managedFolder() / "old-only.txt"));
  EXPECT_TRUE(t.exists(t.package()));
  EXPECT_FALSE(t.exists(t.partFile()));
  EXPECT_FALSE(t.exists(t.decryptedCopy()));
  EXPECT_FALSE(t.exists(t.stagingFolder()));
}

std::string publishEditor(PipelineTest& t) {
  t.publish(t.makeEditorZip(), kVersion);
  return t.url();
}

// old-only.txt exists only in the old editor, so its absence afterwards shows the whole folder was
// replaced.
std::string publishOverOldEditor(PipelineTest& t) {
  t.installEditor("0.9");
  writeFile(t.managedFolder() / "old-only.txt", "old");
  t.publish(t.makeEditorZip(), kVersion);
  return t.url();
}

const OutcomeCase kOutcomes[] = {
    {"NotConfiguredWithLocalEditor",
     [](PipelineTest& t) {
       t.installEditor("0.9");
       // The manager treats this URL as not configured. With a local editor it reports offline
       // mode and creates no folders.
       return std::string("https://YOUR_UPDATE_SERVER/manifest");
     },
     EditorUpdateState::InstalledOffline, "Installed (offline mode)", EntriesAfter::None, expectUntouched},
    {"NotConfiguredWithoutEditor", [](PipelineTest&) { return std::string(); }, EditorUpdateState::Idle,
     "Update server not configured. Please locate or install ZARN Editor.", EntriesAfter::None, expectUntouched},
    {"ManifestUrlNotHttps",
     [](PipelineTest& t) { return "http://127.0.0.1:" + std::to_string(t.server.port()) + "/manifest"; },
     EditorUpdateState::Failed, "The update manifest URL must be a valid https:// URL.", EntriesAfter::None,
     [](PipelineTest& t) { EXPECT_TRUE(t.server.server().requests().empty()); }},
    {"UnreachableWithLocalEditor",
     [](PipelineTest& t) {
       t.installEditor("0.9");
       // Nothing answers at this URL. The local editor turns the failed manifest request into
       // offline mode.
       return t.closedUrl();
     },
     EditorUpdateState::InstalledOffline, "Installed (offline mode)", EntriesAfter::None, expectUntouched},
    {"UnreachableWithoutEditor", [](PipelineTest& t) { return t.closedUrl(); }, EditorUpdateState::Failed,
     "Could not reach the update server, and no local editor was found.", EntriesAfter::None, expectUntouched},
    {"ManifestStatus404",
     [](PipelineTest& t) {
       t.fault(Endpoint::Manifest, FaultKind::Status, 404);
       return t.url();
     },
     EditorUpdateState::Failed, "The update server returned HTTP 404 for the manifest.", EntriesAfter::None,
     expectUntouched},
    {"ManifestRedirectNotFollowed",
     [](PipelineTest& t) {
       publishEditor(t);
       // The editor is published first, so following the redirect would find a real manifest. The
       // check confirms /moved was never requested.
       t.fault(Endpoint::Manifest, FaultKind::Redirect);
       return t.url();
     },
     EditorUpdateState::Failed, "The update server returned HTTP 302 for the manifest.", EntriesAfter::None,
     [](PipelineTest& t) { EXPECT_FALSE(t.requested("/moved")); }},
    {"ManifestNotAnObject",
     [](PipelineTest& t) {
       // An array is valid JSON but not an object, and is reported with the same message as
       // unparsable text.
       t.fault(Endpoint::Manifest, FaultKind::Body, 0, "[1, 2]");
       return t.url();
     },
     EditorUpdateState::Failed, "The update manifest is not valid JSON.", EntriesAfter::None, expectUntouched},
    {"ManifestWithoutUrl",
     [](PipelineTest& t) {
       t.fault(Endpoint::Manifest, FaultKind::Body, 0, R"({"version":"1.0"})");
       return t.url();
     },
     EditorUpdateState::Failed, "The update manifest is missing its version or url field.", EntriesAfter::None,
     expectUntouched},
    {"PackageUrlNotHttps",
     [](PipelineTest& t) {
       // The manifest names an http package URL, which is rejected before any folder is created.
       t.fault(Endpoint::Manifest, FaultKind::Body, 0, R"({"version":"1.0","url":"http://127.0.0.1/p.zip"})");
       return t.url();
     },
     EditorUpdateState::Failed, "The package URL in the update manifest must be a valid https:// URL.",
     EntriesAfter::None, expectUntouched},
    {"AlreadyUpToDate",
     [](PipelineTest& t) {
       // The installed version equals the published one, so the run ends at Installed without
       // requesting the package.
       t.installEditor(kVersion);
       return publishEditor(t);
     },
     EditorUpdateState::Installed, "Installed \u2014 version 1.2.0+b7", EntriesAfter::None,
     [](PipelineTest& t) {
       expectUntouched(t);
       EXPECT_FALSE(t.requested("/packages"));
       EXPECT_EQ(t.managedMarker(), "old");
     }},
    {"DownloadsFolderNotWritable",
     [](PipelineTest& t) {
       // A regular file where the downloads folder belongs makes creating the folder fail. The
       // entry is still recorded as Failed.
       writeFile(t.downloadsFolder(), "a file where the folder should be");
       return publishEditor(t);
     },
     EditorUpdateState::Failed, "Could not write to the downloads directory.", EntriesAfter::FirstFailed,
     [](PipelineTest& t) { EXPECT_FALSE(t.requested("/packages")); }},
    {"PackageStatus500",
     [](PipelineTest& t) {
       t.fault(Endpoint::Package, FaultKind::Status, 500);
       return publishEditor(t);
     },
     EditorUpdateState::Failed, "The editor package download failed.", EntriesAfter::FirstFailed,
     expectDownloadRemoved},
    {"PackageCutShort",
     [](PipelineTest& t) {
       t.fault(Endpoint::Package, FaultKind::CutShort);
       return publishEditor(t);
     },
     EditorUpdateState::Failed, "The editor package download failed.", EntriesAfter::FirstFailed,
     expectDownloadRemoved},
    {"PackageRedirectNotFollowed",
     [](PipelineTest& t) {
       t.fault(Endpoint::Package, FaultKind::Redirect);
       return publishEditor(t);
     },
     EditorUpdateState::Failed, "The editor package download failed.", EntriesAfter::FirstFailed,
     [](PipelineTest& t) {
       expectDownloadRemoved(t);
       EXPECT_FALSE(t.requested("/moved"));
     }},
    {"PackageChecksumDiffers",
     [](PipelineTest& t) {
       // The fault makes the manifest's digest disagree with the package bytes, so the download is
       // removed after its check fails.
       t.fault(Endpoint::Manifest, FaultKind::WrongDigest);
       return publishEditor(t);
     },
     EditorUpdateState::Failed, "The downloaded package failed its checksum verification.",
     EntriesAfter::FirstFailed, expectDownloadRemoved},
    {"PackageCannotBeFinalized",
     [](PipelineTest& t) {
       // A folder that cannot be removed stands where the package must go.
       writeFile(t.package() / "blocker", "x");
       // Makes the blocking folder immutable where the file system allows it. Otherwise the test
       // skips after arranging.
       t.immutable = std::make_unique<ImmutableGuard>(t.package());
       // The download itself completes, so the file check expects the partial file to remain as a
       // regular file.
       return publishEditor(t);
     },
     EditorUpdateState::Failed, "Could not finalize the downloaded package.", EntriesAfter::FirstFailed,
     [](PipelineTest& t) { EXPECT_TRUE(fs::is_regular_file(t.partFile())); }},
    {"DecryptionFails",
     [](PipelineTest& t) {
       updateserver::PublishedPackage package = t.publish(t.makeEditorZip(), kVersion, true);
       package.keyText.clear();
       // Republishes the encrypted package with an empty key, which decryption rejects by its
       // length.
       t.server.server().publish(package);
       return t.url();
     },
     EditorUpdateState::Failed, "Decrypting editor package failed: Invalid decryption key length.",
     EntriesAfter::VersionFailed, expectEmptyStaging},
    {"PlaintextChecksumDiffers",
     [](PipelineTest& t) {
       // The plaintext digest is set to the encrypted file's digest, so the decrypted bytes cannot
       // match it.
       updateserver::PublishedPackage package = t.publish(t.makeEditorZip(), kVersion, true);
       package.plaintextSha256 = package.sha256;
       t.server.server().publish(package);
       return t.url();
     },
     EditorUpdateState::Failed, "The decrypted editor package failed plaintext checksum verification.",
     EntriesAfter::VersionFailed, expectEmptyStaging},
    {"ManifestWithoutDigest",
     [](PipelineTest& t) {
       // Neither digest remains, so verification fails before the server's verify endpoint is
       // asked.
       updateserver::PublishedPackage package = t.publish(t.makeEditorZip(), kVersion, false);
       package.sha256.clear();
       package.plaintextSha256.clear();
       t.server.server().publish(package);
       return t.url();
     },
     EditorUpdateState::Failed,
     "Artifact authenticity verification failed: The update manifest gives no SHA-256 digest to verify.",
     EntriesAfter::VersionFailed,
     [](PipelineTest& t) {
       expectEmptyStaging(t);
       EXPECT_FALSE(t.requested("/v1/artifacts/verify"));
     }},
    {"PlainPackageDiffersFromItsPlaintextDigest",
     [](PipelineTest& t) {
       // The package is plain, but its plaintext digest of 64 'a' characters matches no bytes. The
       // run fails at that check without contacting the verify endpoint.
       updateserver::PublishedPackage package = t.publish(t.makeEditorZip(), kVersion, false);
       package.plaintextSha256 = std::string(64, 'a');
       package.sha256.clear();
       t.server.server().publish(package);
       return t.url();
     },
     EditorUpdateState::Failed, "The decrypted editor package failed plaintext checksum verification.",
     EntriesAfter::VersionFailed,
     [](PipelineTest& t) {
       expectEmptyStaging(t);
       EXPECT_FALSE(t.requested("/v1/artifacts/verify"));
     }},
    {"PlainPackageWithAPlaintextDigestOfAnotherArtifact",
     [](PipelineTest& t) {
       // Both digests are genuine to the server, but only "sha256" belongs to the bytes downloaded.
       updateserver::PublishedPackage package = t.publish(t.makeEditorZip(), kVersion, false);
       package.plaintextSha256 = sha256FileHex(t.makeZip({{"data/marker.txt", "other"}}, "other.zip").string());
       // The plaintext digest is that of a different zip whose marker reads "other".
       t.server.server().publish(package);
       return t.url();
     },
     EditorUpdateState::Failed, "The decrypted editor package failed plaintext checksum verification.",
     EntriesAfter::VersionFailed,
     [](PipelineTest& t) {
       expectEmptyStaging(t);
       EXPECT_FALSE(t.requested("/v1/artifacts/verify"));
     }},
    {"ArtifactNotGenuine",
     [](PipelineTest& t) {
       // The verify endpoint answers that it does not know the artifact, giving the "not genuine"
       // message.
       t.fault(Endpoint::Verification, FaultKind::UnknownArtifact);
       t.publish(t.makeEditorZip(), kVersion, true);
       return t.url();
     },
     EditorUpdateState::Failed,
     "Artifact authenticity verification failed: Artifact SHA-256 verification failed: binary is not genuine.",
     EntriesAfter::VersionFailed, expectEmptyStaging},
    {"VerificationStatus503",
     [](PipelineTest& t) {
       t.fault(Endpoint::Verification, FaultKind::Status, 503);
       return publishEditor(t);
     },
     EditorUpdateState::Failed,
     "Artifact authenticity verification failed: Auth server returned HTTP 503 on verification.",
     EntriesAfter::VersionFailed, expectEmptyStaging},
    {"PackageNotAZipArchive",
     [](PipelineTest& t) {
       // The bytes are text, so opening them as a zip archive fails after download and
       // verification.
       writeFile(t.temp / "not-a-zip", "plain text, not an archive");
       t.publish(t.temp / "not-a-zip", kVersion);
       return t.url();
     },
     EditorUpdateState::Failed, "The editor package is not a readable zip archive.", EntriesAfter::VersionFailed,
     expectEmptyStaging},
    {"EmptyPackageFile",
     [](PipelineTest& t) {
       // A zero-length file fails the same way as any other non-archive.
       writeFile(t.temp / "empty", "");
       t.publish(t.temp / "empty", kVersion);
       return t.url();
     },
     EditorUpdateState::Failed, "The editor package is not a readable zip archive.", EntriesAfter::VersionFailed,
     expectEmptyStaging},
    {"ExtractionStoppedByUnsafeName",
     [](PipelineTest& t) {
       // The unsafe name comes second, so extraction has already written one file when it stops.
       // The staging folder must still be removed.
       t.publish(t.makeZip({{"data/first.txt", "1"}, {"../escaped.txt", "x"}}), kVersion);
       return t.url();
     },
     EditorUpdateState::Failed, "Extracting the editor package failed.", EntriesAfter::VersionFailed,
     [](PipelineTest& t) {
       EXPECT_FALSE(t.exists(t.stagingFolder()));
       // Nothing named by the escaping entry may appear in the launcher folder.
       EXPECT_FALSE(t.exists(t.launcherFolder() / "escaped.txt"));
     }},
    {"ManagedFolderCannotBeReplaced",
     [](PipelineTest& t) {
       // With the managed folder immutable, moving the extracted editor into place fails. The
       // package is kept for another run.
       t.immutable = std::make_unique<ImmutableGuard>(t.managedFolder());
       return publishEditor(t);
     },
     EditorUpdateState::Failed, "Could not move the extracted editor into place.", EntriesAfter::VersionFailed,
     [](PipelineTest& t) {
       EXPECT_FALSE(t.exists(t.stagingFolder()));
       EXPECT_TRUE(t.exists(t.package()));
     }},
    {"InstalledOverOldEditor", publishOverOldEditor, EditorUpdateState::Installed,
     "Installed \u2014 version 1.2.0+b7", EntriesAfter::VersionInstalled, expectInstalled},
    {"InstalledEncrypted",
     [](PipelineTest& t) {
       t.publish(t.makeEditorZip(), kVersion, true);
       return t.url();
     },
     EditorUpdateState::Installed, "Installed \u2014 version 1.2.0+b7", EntriesAfter::VersionInstalled,
     expectInstalled},
    {"InstalledEmptyArchive",
     [](PipelineTest& t) {
       // An empty archive installed over an old editor leaves the managed folder holding only the
       // version file.
       t.installEditor("0.9");
       t.publish(t.makeZip({}), kVersion);
       return t.url();
     },
     EditorUpdateState::Installed, "Installed \u2014 version 1.2.0+b7", EntriesAfter::VersionInstalled,
     [](PipelineTest& t) {
       // Exactly one entry remains in the managed folder, the version file checked next.
       EXPECT_EQ(std::distance(fs::directory_iterator(t.managedFolder()), fs::directory_iterator()), 1);
       EXPECT_EQ(readFile(t.managedFolder() / ".telvor_editor_version"), std::string(kVersion) + "\r\n");
     }},
};

TEST_P(PipelineOutcomeTest, EndsWithTheOutcomeOfItsRow) {
  const OutcomeCase& row = GetParam();
  PipelineTest t;
  // Installs the old editor before arrange runs, so the shared check in the last step can confirm
  // it survived.
  if (failsOverAnOldEditor(row)) t.installEditor("0.9");
  const std::string manifestUrl = row.arrange(t);
  // Skips after arrange, because the guard is only created there.
  if (t.immutable && !t.immutable->active()) GTEST_SKIP() << "the file system refuses the immutable flag here";

  const auto manager = t.makeManager(manifestUrl);
  UpdateFixture::runToEnd(*manager);

  // The state, message, entries and files are all compared for every row, then the row's own
  // checks run.
  EXPECT_EQ(manager->state(), row.state);
  EXPECT_EQ(manager->statusMessage(), row.message);
  expectEntriesAfter(t, *manager, row.entries);
  row.checkFiles(t);
  if (failsOverAnOldEditor(row)) expectOldEditorKept(t);
}

INSTANTIATE_TEST_SUITE_P(Rows, PipelineOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         CaseName());

// Joins gtest's fixture base with PipelineTest, so TEST_F bodies call its helpers directly.
class UpdatePipelineTest : public ::testing::Test, public PipelineTest {};

// One row per request that can stall, with the message and leftovers expected after a cancel.
struct StalledCancelCase {
  const char* name;
  /// The request whose answer stops coming: the package after its first part, the others before any answer.
  Endpoint stalled;
  /// True once the run waits on that request.
  bool (*waiting)(PipelineTest&, const EditorUpdateManager&);
  std::string message;
  EntriesAfter entries;
  void (*checkFiles)(PipelineTest&);
};

const StalledCancelCase kStalledCancels[] = {
    {"Manifest", Endpoint::Manifest,
     [](PipelineTest& t, const EditorUpdateManager&) { return t.requested("/manifest"); }, "Download cancelled.",
     EntriesAfter::None, expectUntouched},
    {"Package", Endpoint::Package,
     [](PipelineTest&, const EditorUpdateManager& manager) {
       // Waits for received bytes and a Downloading entry, so the cancel falls in the middle of
       // the transfer.
       const std::vector<DownloadEntry> entries = manager.downloads();
       return manager.downloadedBytes() > 0 && manager.state() == EditorUpdateState::Downloading &&
              entries.size() == 1 && entries[0].status == DownloadStatus::Downloading;
     },
     "Download cancelled.", EntriesAfter::FirstFailed, expectDownloadRemoved},
    {"Verification", Endpoint::Verification,
     [](PipelineTest& t, const EditorUpdateManager&) { return t.requested("/v1/artifacts/verify"); },
     "Install cancelled.", EntriesAfter::VersionFailed,
     [](PipelineTest& t) {
       // A cancel during verification keeps the downloaded package and leaves no staging folder.
       expectInstallFailedKeepingPackage(t);
       EXPECT_FALSE(t.exists(t.stagingFolder()));
     }},
};

class StalledCancelTest : public ::testing::TestWithParam<StalledCancelCase> {};

TEST_P(StalledCancelTest, EndsTheRunAtOnceWhileTheServerSendsNothing) {
  const StalledCancelCase& row = GetParam();
  PipelineTest t;
  t.installEditor("0.9");
  // A 512 KiB payload makes the package large enough to stall after its first part.
  t.publish(t.makeEditorZip(std::string(512 * 1024, 'x')), kVersion, true);
  t.fault(row.stalled, FaultKind::Stall);
  // Far beyond the bound below: only the cancel can end the run in time.
  t.options.manifest.read = t.options.package.read = t.options.verification.read = std::chrono::seconds(60);
  const auto manager = t.makeManager();
  manager->checkForUpdates();
  // Waits up to 20 seconds for the run to be blocked on the stalled request.
  ASSERT_TRUE(waitUntil([&] { return row.waiting(t, *manager); }, std::chrono::seconds(20)));

  // Timing starts at the cancel request, not at the start of the run.
  const auto cancelled = std::chrono::steady_clock::now();
  manager->requestCancel();
  ASSERT_TRUE(waitUntil([&] { return manager->state() == EditorUpdateState::Failed; }, std::chrono::seconds(20)));
  const auto delay = std::chrono::steady_clock::now() - cancelled;
  // A bound of two seconds, against read bounds of 60 seconds, shows that the cancel interrupts
  // the blocked request.
  EXPECT_LT(delay, std::chrono::seconds(2));

  EXPECT_EQ(manager->statusMessage(), row.message);
  expectEntriesAfter(t, *manager, row.entries);
  row.checkFiles(t);
  // Every stalled cancel ran over an installed editor, which must still be the old one.
  expectOldEditorKept(t);
}

INSTANTIATE_TEST_SUITE_P(Phases, StalledCancelTest, ::testing::ValuesIn(kStalledCancels), CaseName());

// Paths given to ResettingRelay and the number of resets the full run must produce.
struct ResetCase {
  const char* name;
  /// Paths whose answers end with a reset.
  std::vector<std::string> resetAfter;
  /// Connections the run makes to those paths: one request each.
  int resets;
};

// "/" matches the manifest, the package and the verification request: three connections, one reset
// each.
const ResetCase kResets[] = {
    {"Manifest", {"/manifest"}, 1},
    {"Package", {"/packages/"}, 1},
    {"Verification", {"/v1/artifacts/verify"}, 1},
    {"Every", {"/"}, 3},
};

class ResetAfterAnswerTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetAfterAnswerTest, ACompleteAnswerCountsAsReceivedAndTheProcessLivesOn) {
  const ResetCase& row = GetParam();
  PipelineTest t;
  // The HTTP library ignores SIGPIPE when the update server is built; a launcher has no such server before it
  // signs in, so the test starts from the default and sets it as every program of the project does first.
  std::signal(SIGPIPE, SIG_DFL);
  // Without this, writing to a connection the relay has reset could end the test process with
  // SIGPIPE.
  ignoreBrokenPipeSignal();
  t.installEditor("0.9");
  writeFile(t.managedFolder() / "old-only.txt", "old");
  t.publish(t.makeEditorZip(), kVersion, true);
  // The relay presents the trusted certificate, and its rewriting makes later requests from the
  // manifest also pass through it.
  const ResettingRelay relay(trustedTls(), t.server.port(), row.resetAfter);
  const auto manager = t.makeManager(relay.manifestUrl());
  UpdateFixture::runToEnd(*manager);

  EXPECT_EQ(manager->state(), EditorUpdateState::Installed);
  EXPECT_EQ(manager->statusMessage(), "Installed \u2014 version 1.2.0+b7");
  expectEntriesAfter(t, *manager, EntriesAfter::VersionInstalled);
  expectInstalled(t);
  // The verification request reached the update server, so it went through the relay even when
  // reset.
  EXPECT_TRUE(t.requested("/v1/artifacts/verify"));
  // The relay counts a reset only once the client has acknowledged the whole answer, which can come after the
  // run has ended.
  EXPECT_TRUE(waitUntil([&] { return relay.resets() >= row.resets; }));
  // Equality after waiting rules out resets on connections outside the listed paths.
  EXPECT_EQ(relay.resets(), row.resets);
}

INSTANTIATE_TEST_SUITE_P(Requests, ResetAfterAnswerTest, ::testing::ValuesIn(kResets), CaseName());

TEST_F(UpdatePipelineTest, CancelDuringExtractionKeepsTheOldEditor) {
  installEditor("0.9");
  // Three entries let the hold stop extraction after the first while more remain.
  publish(makeZip({{"first.bin", "1"}, {"second.bin", "2"}, {"data/marker.txt", "new"}}), kVersion);
  const auto manager = makeManager();
  {
    // The extraction waits after its first entry until the cancel was asked for. The hold lets go at the end of
    // this block, before the manager, which joins the extracting thread, goes.
    test::EntryOpeningHold hold(1);
    manager->checkForUpdates();
    // Extraction is held after its first entry, which the next check confirms exists in staging.
    ASSERT_TRUE(hold.waitUntilHeld(std::chrono::seconds(60)));
    ASSERT_TRUE(exists(stagingFolder() / "first.bin"));
    manager->requestCancel();
  }
  // Waits for the run to end after the hold has let go.
  ASSERT_TRUE(waitUntil([&] { return manager->state() == EditorUpdateState::Failed; }));

  EXPECT_EQ(manager->statusMessage(), "Install cancelled.");
  // A cancelled install still leaves a Failed entry, and the package stays for another run.
  EXPECT_EQ(manager->downloads().at(0).status, DownloadStatus::Failed);
  EXPECT_FALSE(exists(stagingFolder()));
  EXPECT_TRUE(exists(package()));
  EXPECT_EQ(managedMarker(), "old");
}

TEST_F(UpdatePipelineTest, ReusesAPackageAlreadyDownloaded) {
  const fs::path zip = makeEditorZip();
  publish(zip, kVersion);
  fs::create_directories(downloadsFolder());
  // The file at the package path matches the published package, so no download is needed.
  fs::copy_file(zip, package());
  const auto manager = makeManager();
  runToEnd(*manager);

  EXPECT_EQ(manager->state(), EditorUpdateState::Installed);
  // No download means no entry and zero counts, and the package is never requested.
  EXPECT_TRUE(manager->downloads().empty());
  EXPECT_EQ(manager->downloadedBytes(), 0u);
  EXPECT_EQ(manager->totalBytes(), 0u);
  EXPECT_FALSE(requested("/packages"));
  EXPECT_EQ(managedMarker(), "new");
}

TEST_F(UpdatePipelineTest, ReplacesAStalePackageByDownloadingAgain) {
  publish(makeEditorZip(), kVersion);
  // Wrong bytes at the package path fail to match the manifest's digest, so the run downloads
  // again and makes one entry.
  writeFile(package(), "stale bytes");
  const auto manager = makeManager();
  runToEnd(*manager);

  EXPECT_EQ(manager->state(), EditorUpdateState::Installed);
  EXPECT_EQ(manager->downloads().size(), 1u);
  EXPECT_TRUE(requested("/packages"));
  EXPECT_EQ(managedMarker(), "new");
}

struct TransferCase {
  const char* name;
  bool chunked;
};

class DownloadProgressTest : public ::testing::TestWithParam<TransferCase> {};

TEST_P(DownloadProgressTest, CountsEveryByteReceived) {
  PipelineTest t;
  // A 300000-byte payload makes the package span many reads, so the counting covers many parts.
  const updateserver::PublishedPackage published = t.publish(t.makeEditorZip(std::string(300000, 'p')), kVersion);
  t.server.server().setChunkedPackage(GetParam().chunked);
  const auto manager = t.makeManager();
  UpdateFixture::runToEnd(*manager);

  ASSERT_EQ(manager->state(), EditorUpdateState::Installed);
  const std::uint64_t size = fs::file_size(published.file);
  // A chunked answer announces no length, so the expected total is zero while the received count
  // still equals the file size.
  const std::uint64_t declared = GetParam().chunked ? 0 : size;
  EXPECT_EQ(manager->downloadedBytes(), size);
  EXPECT_EQ(manager->totalBytes(), declared);
  const DownloadEntry entry = manager->downloads().at(0);
  // The entry in the Downloads list must carry the same counts as the manager.
  EXPECT_EQ(entry.downloadedBytes, size);
  EXPECT_EQ(entry.totalBytes, declared);
}

INSTANTIATE_TEST_SUITE_P(Transfers, DownloadProgressTest,
                         ::testing::Values(TransferCase{"DeclaredLength", false}, TransferCase{"Chunked", true}),
                         CaseName());

struct PlantedLinkCase {
  const char* name;
  void (*plant)(const fs::path& target, const fs::path& link);
};

class PlantedLinkTest : public ::testing::TestWithParam<PlantedLinkCase> {};

TEST_P(PlantedLinkTest, FilesOutsideTheDownloadsFolderStayUnchanged) {
  PipelineTest t;
  t.publish(t.makeEditorZip(), kVersion, true);
  // The links are planted at the partial and decrypted-copy paths before the run.
  fs::create_directories(t.downloadsFolder());
  const fs::path outsidePart = t.temp / "outside-part";
  const fs::path outsideCopy = t.temp / "outside-copy";
  writeFile(outsidePart, "someone else's file");
  writeFile(outsideCopy, "another file of someone else");
  // Each variant links the outside file to a path the run writes to. The run must replace those
  // paths instead of writing through them.
  GetParam().plant(outsidePart, t.partFile());
  GetParam().plant(outsideCopy, t.decryptedCopy());

  const auto manager = t.makeManager();
  UpdateFixture::runToEnd(*manager);

  EXPECT_EQ(manager->state(), EditorUpdateState::Installed);
  // The outside files keep their contents after the run has installed successfully.
  EXPECT_EQ(readFile(outsidePart), "someone else's file");
  EXPECT_EQ(readFile(outsideCopy), "another file of someone else");
  EXPECT_EQ(t.managedMarker(), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    ::testing::Values(PlantedLinkCase{"Symbolic", [](const fs::path& target,
                                                     const fs::path& link) { fs::create_symlink(target, link); }},
                      PlantedLinkCase{"Hard", [](const fs::path& target,
                                                 const fs::path& link) { fs::create_hard_link(target, link); }}),
    CaseName());

TEST_F(UpdatePipelineTest, CertificateThatFailsVerificationCountsAsUnreachable) {
  // A server with an untrusted certificate makes the handshake fail, which counts as unreachable.
  // With no local editor, the run ends as Failed.
  updateserver::RunningUpdateServer impostor(untrustedTls().serverCertificate, untrustedTls().serverKey);
  const auto manager = makeManager(impostor.manifestUrl());
  runToEnd(*manager);
  EXPECT_EQ(manager->state(), EditorUpdateState::Failed);
  EXPECT_EQ(manager->statusMessage(), "Could not reach the update server, and no local editor was found.");
  // No request was recorded, so the handshake failed before any HTTP traffic.
  EXPECT_TRUE(impostor.server().requests().empty());
}

TEST_F(UpdatePipelineTest, HostNameOutsideTheCertificateCountsAsUnreachable) {
  // "127.1" reaches 127.0.0.1 but is not a name the certificate carries.
  publish(makeEditorZip(), kVersion);
  const auto manager = makeManager("https://127.1:" + std::to_string(server.port()) + "/manifest");
  runToEnd(*manager);
  EXPECT_EQ(manager->state(), EditorUpdateState::Failed);
  EXPECT_EQ(manager->statusMessage(), "Could not reach the update server, and no local editor was found.");
  // The name check fails during the handshake, before any request reaches the server.
  EXPECT_TRUE(server.server().requests().empty());
}

TEST_F(UpdatePipelineTest, ManifestThatNeverArrivesCountsAsUnreachable) {
  installEditor("0.9");
  fault(Endpoint::Manifest, FaultKind::Stall);
  // A manifest that never arrives meets the 300 ms read bound. It is treated as unreachable, so
  // the local editor gives offline mode.
  options.manifest.read = std::chrono::milliseconds(300);
  const auto manager = makeManager();
  runToEnd(*manager);
  EXPECT_EQ(manager->state(), EditorUpdateState::InstalledOffline);
  EXPECT_EQ(manager->statusMessage(), "Installed (offline mode)");
}

TEST_F(UpdatePipelineTest, RequestsPathsAndQueriesExactlyAsTheUrlsGiveThem) {
  updateserver::PublishedPackage published = publish(makeEditorZip(), kVersion);
  // The path and query carry '+', ',', ';' and a percent escape. They must reach the server
  // unchanged.
  published.urlPath = "/packages/telvor-1.2.0+b7,x;y=%2B.zip?channel=beta+1,x;y=%2B";
  server.server().publish(published);
  // Appended to the manifest URL as an extra query parameter.
  const std::string manifestQuery = "&channel=beta+1,x;y=%2B";
  const auto manager = makeManager(url() + manifestQuery);
  runToEnd(*manager);
  ASSERT_EQ(manager->state(), EditorUpdateState::Installed);

  const auto requests = server.server().requests();
  ASSERT_GE(requests.size(), 2u);
  // The manifest target must be "/manifest?platform=linux" followed by the appended query, byte
  // for byte.
  EXPECT_EQ(requests[0].target, std::string("/manifest?platform=linux") + manifestQuery);
  // The package is requested by exactly the published path and query.
  EXPECT_EQ(requests[1].target, published.urlPath);
}

TEST_F(UpdatePipelineTest, SendsTheManifestDigestForVerification) {
  const updateserver::PublishedPackage published = publish(makeEditorZip(), kVersion, true);
  const auto manager = makeManager();
  runToEnd(*manager);
  ASSERT_EQ(manager->state(), EditorUpdateState::Installed);

  const auto requests = server.server().requests();
  // The verification call is the only POST among the recorded requests.
  const auto verification = std::find_if(requests.begin(), requests.end(),
                                         [](const auto& r) { return r.method == "POST"; });
  ASSERT_NE(verification, requests.end());
  EXPECT_EQ(verification->target, "/v1/artifacts/verify");
  EXPECT_EQ(verification->contentType, "application/json");
  // For an encrypted package, the plaintext digest is what the verification request sends, as a
  // small JSON object.
  EXPECT_EQ(verification->body, R"({"sha256":")" + published.plaintextSha256 + R"("})");
  // The manifest is always the first request of a run.
  EXPECT_EQ(requests.front().target, "/manifest?platform=linux");
}

} // namespace
} // namespace zarn::test
