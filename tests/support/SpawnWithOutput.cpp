/*
 * Starts a program directly with posix_spawn, with both of the child's output streams duplicated
 * onto one descriptor.
 */
#include "support/SpawnWithOutput.h"

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace zarn::test {

pid_t spawnWithOutputTo(const std::vector<std::string>& argv, int fd) {
  std::vector<char*> pointers;
  // The strings stay owned by argv; the pointer array only borrows them and ends with the null
  // that posix_spawn needs.
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : 0;
}

} // namespace zarn::test
