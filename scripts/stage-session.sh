#!/usr/bin/env bash
# The first process of the session in which scripts/test.sh runs one stage (a build or a test run):
#   setsid setpriv --pdeathsig USR1 bash scripts/stage-session.sh COMMAND...
# The stage gets a temporary folder of its own as TMPDIR, and however the stage ends, nothing of it is left: the
# rest of the stage is ended and the folder removed when the command ends, on TERM (the test command stopping it),
# and on USR1, the parent-death signal sent should the test command die outright.
set -uo pipefail

# A pipe that never gets data: `read -t` on it is a pause without starting a process. Starting `sleep`, `ps` or
# `pkill` takes half a second on a loaded machine.
exec {pause}<> <(:)

# Fills `others` with the live processes of the stage but this one, read from /proc with builtins only: those of
# this session, and those that left it (a test's server or stand-in editor started in a session of its own) but
# still carry the stage's folder, or a folder below it (a test program's own), as TMPDIR; not a folder beside it
# whose name only begins the same. A process may end between the listing and the read; it is then not there.
list_others() {
  others=()
  local stat line fields pid variables IFS
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    pid=${line%% *}
    # The command name may hold spaces; state, parent, group and session follow its last parenthesis.
    read -ra fields <<<"${line##*) }"
    if [ "$pid" = $$ ] || [ "${fields[0]}" = Z ]; then continue; fi
    if [ "${fields[3]}" = $$ ]; then
      others+=("$pid")
      continue
    fi
    if [ -z "$stage_folder" ]; then continue; fi
    { mapfile -d '' -t variables <"/proc/$pid/environ"; } 2>/dev/null || continue
    IFS=$'\n'
    if [[ $'\n'"${variables[*]}"$'\n' == *$'\n'"TMPDIR=$stage_folder"[$'\n'/]* ]]; then others+=("$pid"); fi
    IFS=$' \t\n'
  done
}

# Ends the rest of the stage: `$1` first (TERM lets ninja and ctest stop what they run), then KILL for whatever is
# left a second and a half later; after ten seconds it gives up. ninja puts each compiler in a process group of its
# own, so processes are signalled one by one.
end_others() {
  local signal=$1 now pid
  local -r start=${EPOCHREALTIME/./}
  # TERM goes once to each: one that handles it is not interrupted in its clean-up.
  local -A signalled=()
  list_others
  while [ ${#others[@]} -gt 0 ]; do
    for pid in "${others[@]}"; do
      if [ "$signal" = KILL ] || [ -z "${signalled[$pid]:-}" ]; then kill -"$signal" "$pid" 2>/dev/null; fi
      signalled[$pid]=1
    done
    read -rt 0.05 -u "$pause"
    now=${EPOCHREALTIME/./}
    if ((now - start > 10000000)); then return; fi
    if ((now - start > 1500000)); then signal=KILL; fi
    list_others
  done
}

finish() {
  end_others "$1"
  if [ -n "$stage_folder" ]; then rm -rf "$stage_folder"; fi
  exit "$2"
}
stage_folder=""
trap 'finish TERM 143' TERM
trap 'finish KILL 137' USR1
stage_folder=$(mktemp -d "${TMPDIR:-/tmp}/zarn-stage-XXXXXX")
export TMPDIR=$stage_folder

# The command gets default signal handling back: a script's background command starts with SIGINT ignored,
# which the tests would inherit.
env --default-signal "$@" {pause}<&- &
# A trapped signal interrupts `wait`, unlike a command in the foreground.
wait $!
finish TERM $?
