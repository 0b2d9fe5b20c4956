#!/bin/sh
# SPDX-License-Identifier: MIT
# The sandbox every Wine process of the Windows build and its tests runs in:
#   sandbox_test.sh SANDBOX-SCRIPT
# - a DOS device of the prefix that leads to a device is removed and named,
#   and the command is not run;
# - inside, no serial device is there to open;
# - a link replaced again and again while the check reads the links (as a
#   test maps its COM port, or Wine's mount manager rewrites the ports when
#   the server starts) fails no command.
set -u
sandbox=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/natter-sandbox.XXXXXX")
stop="$prefix/stop"
trap 'touch "$stop"; wait; rm -rf "$prefix"' EXIT
fail() {
  echo "sandbox_test.sh: $*" >&2
  exit 1
}
devices="$prefix/dosdevices"
mkdir "$devices"
n=1
while [ $n -le 99 ]; do
  ln -s /dev/null "$devices/com$n"
  n=$((n + 1))
done

ln -s /dev/ttyS0 "$devices/com100"
if sh "$sandbox" "$prefix" true 2>"$prefix/said"; then
  fail "a COM port leading to /dev/ttyS0 did not stop the command"
fi
grep -q "com100->/dev/ttyS0" "$prefix/said" || fail "the link was not named: $(cat "$prefix/said")"
[ ! -L "$devices/com100" ] || fail "the link to /dev/ttyS0 was left in place"

found=$(sh "$sandbox" "$prefix" sh -c \
  'for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA*; do [ -e "$d" ] && echo "$d"; done; true')
[ -z "$found" ] || fail "serial devices inside the sandbox: $found"

(
  while [ ! -e "$stop" ]; do
    rm -f "$devices/com5"
    ln -s /dev/null "$devices/com5"
  done
) &
runs=0
while [ $runs -lt 20 ]; do
  sh "$sandbox" "$prefix" true || fail "the command did not run while COM5 was being replaced"
  runs=$((runs + 1))
done
echo "sandbox_test.sh: 3 checks passed"
