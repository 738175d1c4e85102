#pragma once

#include "state/ProjectRecord.h"

#include <string>

namespace zarn {

/// The per-user settings behind "Launcher.conf". UI thread only; setters change memory and never save.
class LauncherSettings {
public:
  /// Puts the file in the user data folder; an empty path when that folder is unknown.
  LauncherSettings();
  explicit LauncherSettings(std::string filePath);

  /// Empties everything but the path, then reads the file. False when there is no path or no readable file.
  bool load();
  /// Writes the whole store through a ".tmp" sibling. False when nothing could be put in place.
  bool save() const;

  const std::string& filePath() const { return filePath_; }
  std::string refreshToken() const { return refreshToken_; }
  std::string userName() const { return userName_; }
  std::string userEmail() const { return userEmail_; }
  /// The stored install folder, or the launcher's own folder when none is stored.
  std::string installPath() const;
  std::string defaultLocation() const { return defaultLocation_; }
  std::string lastAddedLocation() const { return lastAddedLocation_; }
  const ProjectList& projects() const { return projects_; }

  void setRefreshToken(const std::string& token) { refreshToken_ = token; }
  void setUserName(const std::string& name) { userName_ = name; }
  void setUserEmail(const std::string& address) { userEmail_ = address; }
  void setInstallPath(const std::string& folder) { installPath_ = folder; }
  void setDefaultLocation(const std::string& folder) { defaultLocation_ = folder; }
  void setLastAddedLocation(const std::string& folder) { lastAddedLocation_ = folder; }
  void setProjects(const ProjectList& projects) { projects_ = projects; }
  /// Inverts the favourite mark of the first record with exactly this path.
  void toggleFavorite(const std::string& path);
  /// Sets the favourite mark of the first record with exactly this path.
  void setFavorite(const std::string& path, bool favorite);
  /// Forgets the account; locations and projects stay.
  void clearAuth();

private:
  std::string filePath_;
  std::string refreshToken_;
  std::string userName_;
  std::string userEmail_;
  ProjectList projects_;
  std::string installPath_;
  std::string defaultLocation_;
  std::string lastAddedLocation_;
};

} // namespace zarn
