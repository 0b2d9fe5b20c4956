#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one Windows test program under Wine: wine_run.sh COMMAND...
# A run is made once more, and said so on standard error, when Wine itself
# failed rather than the program:
# - now and then Wine ends a program before the program has started: it
#   prints nothing at all and fails (a test program always prints before it
#   tests);
# - now and then, on a loaded machine, the 32-bit Wine loader dies of a
#   segmentation fault of its own as the program exits, after the program
#   printed its whole result. A fault in the Windows program is a Windows
#   exception that Wine reports as the program's status (C0000005h), never
#   as Wine's own death by SIGSEGV (status 139), so only the latter is run
#   again;
# - now and then, on a loaded machine, Wine's launcher fails to start the
#   program and prints only its own two lines ("Application could not be
#   started, ..." and "ShellExecuteEx failed: ..."), which no test program
#   prints.
# Any other status is kept. The output goes through a file, so that Wine's
# background processes, which inherit it, never hold the test's end.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine_run.sh: the program ended before it started (status $status); running it again" >&2
  "$@" >"$out" 2>&1
  status=$?
elif [ "$status" -ne 0 ] && grep -q '^ShellExecuteEx failed: ' "$out" &&
  ! grep -v -e '^Application could not be started, ' -e '^ShellExecuteEx failed: ' \
    -e '^[[:space:]]*$' "$out" | grep -q .; then
  echo "wine_run.sh: Wine could not start the program (status $status); running it again" >&2
  "$@" >"$out" 2>&1
  status=$?
elif [ "$status" -eq 139 ]; then
  echo "wine_run.sh: Wine died of a segmentation fault of its own; running it again" >&2
  "$@" >"$out" 2>&1
  status=$?
fi
cat "$out"
exit "$status"
