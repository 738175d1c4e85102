#pragma once

#include <filesystem>
#include <set>
#include <string>

// The one folder that holds everything the demo makes, and the files the runner writes into it before the demo
// launcher starts. A second run finds the folder as the first left it and reuses it.
namespace zarn::demo {

/// Where each part of the demo lives inside its folder.
struct DemoFolder {
  explicit DemoFolder(std::filesystem::path root);

  std::filesystem::path root;
  /// The demo launcher's folder: configuration, font, picture, the installed editor and the downloads.
  std::filesystem::path launcher;
  /// HOME of the demo launcher: its settings, its protected-token key and its projects.
  std::filesystem::path home;
  std::filesystem::path tls;
  /// The stand-in editor package that the update server offers.
  std::filesystem::path server;
  /// Refresh tokens that the provider handed out, so that a second run restores the session.
  std::filesystem::path refreshTokens;
  /// Programs put first on the demo launcher's PATH ("xdg-open").
  std::filesystem::path bin;
  /// One line per start of the stand-in editor: the project it was started on.
  std::filesystem::path editorRuns;
  /// XDG_RUNTIME_DIR of the demo launcher (mode 0700): its single-instance lock is the demo's own, apart from
  /// that of a launcher the user runs.
  std::filesystem::path runtime;
  /// Held by the running demo, so that a second demo on the same folder leaves the first's files alone.
  std::filesystem::path demoLock;
};

/// The folder used when none is given: "zarn-launcher-demo" under XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path defaultDemoFolder();

/// Creates the folders that are missing and keeps the runtime folder to its owner; false with `error` when one
/// cannot be made.
bool createFolders(const DemoFolder& folder, std::string& error);

/// Copies the font and the welcome picture that the build puts beside the launcher into the demo's launcher folder.
bool copyLauncherFiles(const std::filesystem::path& builtLauncherFolder, const DemoFolder& folder, std::string& error);

/// What the demo configuration names.
struct DemoConfiguration {
  std::string clientId;
  std::string clientSecret;
  std::string manifestUrl;
};

/// Writes "launcher_config.json" into the launcher folder, replacing the one of an earlier run (ports and the
/// client secret change from run to run).
bool writeLauncherConfig(const DemoFolder& folder, const DemoConfiguration& configuration, std::string& error);

/// Makes the demo launcher's "xdg-open" the stand-in browser.
bool useStandInBrowser(const DemoFolder& folder, const std::filesystem::path& standInBrowser, std::string& error);

/// Makes the demo launcher's "xdg-open" hand addresses to the desktop's own `xdgOpen` with the user's own HOME,
/// XDG_CONFIG_HOME, XDG_RUNTIME_DIR and PATH, and without the demo's certificate authority.
bool useDesktopBrowser(const DemoFolder& folder, const std::string& xdgOpen, std::string& error);

std::set<std::string> readRefreshTokens(const DemoFolder& folder);
bool writeRefreshTokens(const DemoFolder& folder, const std::set<std::string>& tokens);

} // namespace zarn::demo
