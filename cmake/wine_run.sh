#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one Windows test program under Wine: wine_run.sh COMMAND...
# Now and then Wine ends a program before the program has started: it prints
# nothing at all and fails. A test program always prints before it tests, so
# such a run is made once more, and said so on standard error; a program that
# printed anything keeps its status. The output goes through a file, so that
# Wine's background processes, which inherit it, never hold the test's end.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine_run.sh: the program ended before it started (status $status); running it again" >&2
  "$@" >"$out" 2>&1
  status=$?
fi
cat "$out"
exit "$status"
