#pragma once

#include <filesystem>

// The test program's own temporary folder. Every case's folders go below it, and every process the program starts
// carries it as TMPDIR, however detached: a program that ends without running its destructors (a case that hangs,
// or that ends the program) still ends those processes and removes those folders.
namespace zarn::test {

/// Makes a fresh folder below the temporary folder and sets TMPDIR to it; before any thread starts. Empty, with
/// TMPDIR left as it was, when the folder cannot be made.
std::filesystem::path enterRunFolder();

/// Ends every process the run started and removes its folder (nothing for an empty one), for a program about to
/// end without its destructors.
void abandonRun(const std::filesystem::path& runFolder);

} // namespace zarn::test
