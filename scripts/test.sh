#!/usr/bin/env bash
# Builds and runs every test: a normal build, then AddressSanitizer with UndefinedBehaviorSanitizer, then
# ThreadSanitizer. Each build has its own folder. One build's tests run at a time (a test that starts an editor
# locks the others out only within its own ctest), while the next build compiles beside them at a lower priority:
# much of the tests' time is spent waiting on processes, windows and sockets, which leaves the CPU idle.
#
# INT, TERM and HUP stop everything the command started within a few seconds, and SIGKILL within a moment of it.
# Builds and tests run in sessions of their own (scripts/stage-session.sh), each with a temporary folder of its own
# that goes with it, waited for with `wait` (which a trapped signal interrupts, unlike a command in the foreground).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# The priority the command was started with, which the next build gets back once the tests are done.
niceness=$(nice)

step_session=""  # the build or test run waited for now
build_session="" # the next build, compiling beside the tests

# Starts a command in the background in a session of its own; its id is left in `session`. Should this script die
# without a chance to stop it (SIGKILL), the kernel signals the session's first process (setpriv's parent-death
# signal), which then ends the session as when stopped.
start_session() {
  setsid setpriv --pdeathsig USR1 bash scripts/stage-session.sh "$@" &
  session=$!
}

# Stops the sessions under way at once; each one's first process ends the rest and removes its folder, and `wait`
# returns when it has.
stop_all() {
  local sessions=()
  if [ -n "$step_session" ]; then sessions+=("$step_session"); fi
  if [ -n "$build_session" ]; then sessions+=("$build_session"); fi
  [ ${#sessions[@]} -gt 0 ] || return 0
  kill -TERM "${sessions[@]}" 2>/dev/null || true
  wait "${sessions[@]}" || true
}
# However the command ends (a failed build or test, or a signal), nothing it started is left running.
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Runs a command in a session of its own and waits for it.
run_step() {
  start_session "$@"
  step_session=$session
  local status=0
  wait "$step_session" || status=$?
  # Reaped: its number may be reused, so it must not be signalled again.
  step_session=""
  return "$status"
}

run_tests() {
  local folder=$1
  shift
  run_step ctest --test-dir "$folder" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

# Starts a build (scripts/build.sh arguments) in the background; its output is shown by finish_build. The output
# goes to a file removed at once and kept open for reading, so that however the command ends, SIGKILL included, it
# leaves no file behind.
start_build() {
  local log
  log=$(mktemp)
  exec {log_writer}>"$log" {log_reader}<"$log"
  rm -f "$log"
  start_session nice -n 10 bash scripts/build.sh "$@" >&"$log_writer" 2>&1 {log_reader}<&-
  exec {log_writer}>&-
  build_session=$session
}

finish_build() {
  local status=0
  # With the tests done the build gives way to nothing of ours, and left at the lower priority any other work on
  # the machine would starve it. Only root may raise a priority again, so elsewhere it stays as it was.
  local pids
  mapfile -t pids < <(ps -o pid= -s "$build_session")
  renice -n "$niceness" -p "${pids[@]}" >/dev/null 2>&1 || true
  wait "$build_session" || status=$?
  build_session=""
  cat <&"$log_reader"
  exec {log_reader}<&-
  return "$status"
}

echo "== normal build"
run_step bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
start_build build-asan -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=address,undefined -DZARN_BUILD_BENCH=OFF
# The normal build runs each test program whole, which shows a case that depends on what an earlier suite of its
# program left; the sanitizer builds run suite by suite (cmake/TestSuites.cmake), as a developer runs one.
run_tests build -L '^program$'

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
finish_build
start_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_SANITIZE=thread -DZARN_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan -L '^suite$'

echo "== ThreadSanitizer build"
finish_build
TSAN_OPTIONS=halt_on_error=1 run_tests build-tsan -L '^suite$'
