#pragma once

#include "LauncherFixture.h"

#include "update_server/UpdateServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace zarn::test {

/// The launcher fixture with a development update server on 127.0.0.1 behind the same throwaway CA, a
/// downloads folder and a stored session, so that the main layout shows from the first frame.
class InstallFixture : public LauncherFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  /// "launcher_config.json" with the provider's client, the downloads folder and, when `withServer`, the
  /// update server's manifest URL; and a stored session.
  void writeInstallConfiguration(bool withServer = true);
  /// Publishes an editor package of `version`. It is large enough that a stalled download holds after its
  /// first 64 KiB.
  void publishEditor(const std::string& version);
  /// Holds every request to `endpoint` (a package after its first part) until the stalls are released.
  void stall(updateserver::Endpoint endpoint) {
    updates().setFault(endpoint, updateserver::Fault{updateserver::FaultKind::Stall, 0, {}});
  }
  /// A launcher that opens on `page`; its first frame starts the update check.
  LauncherApp& startOn(LauncherPage page);
  /// Frames until the update manager has left the busy states.
  void framesUntilIdle();

  /// Clicks the middle of the first button labelled `label`.
  void clickButton(const char* label);
  static bool buttonShown(const char* label);

  EditorUpdateManager& manager() { return *app->updateManager; }
  updateserver::UpdateServer& updates() { return server->server(); }
  std::filesystem::path downloadsFolder() const { return temp / "downloads"; }
  std::filesystem::path packageFile(const std::string& version) const {
    return downloadsFolder() / ("telvor_editor_" + version + ".zip");
  }

  std::unique_ptr<updateserver::RunningUpdateServer> server;
};

/// The point where a stalled package download holds.
inline constexpr std::uint64_t kStallPoint = 64 * 1024;
/// Colours of the texts the pages draw.
inline constexpr ImU32 kButtonLabel = 0xFFDCDCDC;
inline constexpr ImU32 kPageTitle = 0xFFF5F5F5;
inline constexpr ImU32 kProgressText = 0xFFA0A0A0;

} // namespace zarn::test
