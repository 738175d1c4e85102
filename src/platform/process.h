#pragma once

#include <optional>
#include <string>
#include <vector>

// Starting other programs with argument vectors (never through a shell) and looking for running ones.
namespace zarn {

/// Where the program `name` lives: `name` itself, made absolute against the current folder, when it holds a
/// "/"; otherwise the first executable regular file of that name in a PATH folder. "" when there is none.
std::string findProgram(const std::string& name);

/// `path` as an argument that no program can take for an option: one beginning with "-" gets "./" in front, which
/// names the same file. Only a relative path can begin with "-", and not every program honours "--".
std::string asOperand(const std::string& path);

/// Starts `argv` (argv[0] located by `findProgram`) detached from this process: in a new session and process
/// group, standard input from /dev/null, in `workingFolder` (empty: this process's current folder), with no
/// descriptor above standard error inherited. The launcher keeps nothing of it and leaves no zombie behind.
/// Returns 0 once the program runs, else the errno of the step that failed (ENOENT when it cannot be found).
int startDetachedProcess(const std::vector<std::string>& argv, const std::string& workingFolder);

/// Runs `argv` (argv[0] located by `findProgram`) with standard input from /dev/null and waits for it.
/// Its standard output when it exits with status 0; nothing when it cannot start, fails or is killed.
std::optional<std::string> runProcessForOutput(const std::vector<std::string>& argv);

/// True when a process that is not a zombie has the command name `name`, letter case ignored. The kernel keeps
/// the first 15 bytes of a command name, so a longer `name` is compared by that much.
bool isProcessRunning(const std::string& name);

} // namespace zarn
