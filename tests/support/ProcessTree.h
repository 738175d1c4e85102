#pragma once

#include <string>

// The processes a test program started, however far down and however detached. A case that hangs must end with
// all of them: a child that keeps the program's standard error open makes CTest wait for that pipe, not for the
// program, and an X server or a stand-in editor left behind outlives the run.
namespace zarn::test {

/// Makes orphans among this process's descendants re-parent to it (a child subreaper) instead of to init, so that
/// what a case started in a session of its own with a double fork stays a descendant that endDescendants finds.
void adoptOrphans();

/// The environment variable that marks the processes of one test program's run (see RunMark.h).
inline constexpr const char* kRunMarkVariable = "ZARN_TEST_RUN";

/// Ends every live process descended from this one, and every other whose environment carries `runMark` (one a
/// case let pass by, see OrphansPassBy): SIGTERM first, so that a server removes its lock files, then SIGKILL for
/// any left a second later. Returns once none is left alive, or after a few seconds at most; zombies stay for this
/// process's parent (or init) to reap when it ends.
void endDescendants(const std::string& runMark);

/// Lets orphans pass this process by, to init, while it lives: for a case that checks that a program started
/// detached is no child of the process that started it, which would not hold while the test program adopts it.
class OrphansPassBy {
public:
  OrphansPassBy();
  ~OrphansPassBy();
  OrphansPassBy(const OrphansPassBy&) = delete;
  OrphansPassBy& operator=(const OrphansPassBy&) = delete;

private:
  int adopted_ = 0;
};

} // namespace zarn::test
