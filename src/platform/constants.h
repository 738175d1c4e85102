#pragma once

// Values that differ between operating systems, kept in one place so that code above the platform layer never
// needs to know which one it runs on.
namespace zarn {

/// File name of the editor's executable inside an editor folder.
inline constexpr const char* kEditorExecutableName = "editor";

/// Value of the `platform` query parameter sent with the update manifest request.
inline constexpr const char* kPlatformQueryValue = "linux";

/// Target platform shown for a project that has no label of its own.
inline constexpr const char* kDefaultPlatformLabel = "Linux x86_64";

} // namespace zarn
