#pragma once

#include <string>

// The test program's mark in its environment, which every process it starts inherits, however detached: a program
// that ends without running its destructors (a case that hangs, or that ends the program) still ends those
// processes, and removes its cases' temporary folders.
namespace zarn::test {

/// Sets ZARN_TEST_RUN to a value of this run's own and returns it; before any thread starts.
std::string markRun();

/// Ends every process the run started and removes the cases' temporary folders still there, for a program about to
/// end without its destructors.
void abandonRun(const std::string& mark);

} // namespace zarn::test
