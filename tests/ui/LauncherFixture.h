#pragma once

#include "HeadlessUi.h"

#include "identity_provider/IdentityProvider.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "ui/LauncherApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace zarn::test {

/// A launcher folder, a user data folder and a local identity provider in a temporary folder, a recording
/// "xdg-open" first on PATH, and the headless UI to draw the application in.
class LauncherFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  /// "launcher_config.json" with the provider's client; `configured` false leaves no configuration at all.
  void writeConfiguration(bool configured);
  /// A refresh token the provider accepts, stored in the settings file as an earlier run would have.
  void storeRefreshToken();
  LauncherApp& makeApp();

  /// One frame of the application, as the host's loop draws it.
  void frame();
  void click(ImVec2 at);
  /// Frames until `done` holds; false when it did not within a generous bound.
  bool framesUntil(const std::function<bool()>& done);
  /// "xdg-open" plays the browser: it follows the provider's redirect back to the launcher's listener.
  void useFakeBrowser();
  /// The address handed to the recording "xdg-open"; "" when none came in time.
  std::string openedUrl() const;

  std::filesystem::path launcherFolder() const { return temp / "launcher"; }

  TempDir temp;
  ScopedEnvironment environment;
  devtls::TlsFiles tls;
  std::unique_ptr<identity::IdentityProvider> provider;
  std::unique_ptr<HeadlessUi> ui;
  std::unique_ptr<LauncherApp> app;
};

/// Fixed colours that tell the screens apart.
inline constexpr ImU32 kSignInFill = 0xFFFD6E0D;
inline constexpr ImU32 kSecondaryFill = 0xFF202020;
inline constexpr ImU32 kPageFill = 0xFF1A1A1A;
inline constexpr ImU32 kAvatarFill = 0xFF88940D;
inline constexpr ImU32 kActiveRowFill = 0xFF2C2A2A;

} // namespace zarn::test
