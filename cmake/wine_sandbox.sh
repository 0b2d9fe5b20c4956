#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Wine command of the Windows build or its tests where no serial
# device can be reached: wine_sandbox.sh PREFIX COMMAND...
#
# Wine gives every /dev/ttyS* (and USB serial device) a COM name of its own
# whenever it starts, whatever the prefix's registry says, and on some
# machines /dev/ttyS0 is the kernel's console. So the command runs in a mount
# namespace of its own whose /dev holds only what Wine needs (null, zero,
# full, random, urandom, tty, ptmx, the pseudo-terminals and shared memory):
# no serial device is there for Wine to name or for a test to open. The
# tests' own COM ports are pseudo-terminals, which stay visible.
#
# Before that, the prefix's DOS devices are checked: a link may lead to
# /dev/null, a pseudo-terminal or inside the prefix only. Any other (such as
# com100 -> /dev/ttyS0, left by a Wine run outside this script) is removed
# and named on standard error, and the command is not run.
set -eu
prefix=$1
shift

if [ "${NATTER_WINE_SANDBOX:-}" = inside ]; then
  dev=$(mktemp -d "${TMPDIR:-/tmp}/natter-dev.XXXXXX")
  mount -t tmpfs -o mode=0755,size=64k natter-dev "$dev"
  for node in null zero full random urandom tty ptmx; do
    : >"$dev/$node"
    mount --bind "/dev/$node" "$dev/$node"
  done
  mkdir "$dev/pts" "$dev/shm"
  mount --bind /dev/pts "$dev/pts"
  mount --bind /dev/shm "$dev/shm"
  ln -s /proc/self/fd "$dev/fd"
  ln -s /proc/self/fd/0 "$dev/stdin"
  ln -s /proc/self/fd/1 "$dev/stdout"
  ln -s /proc/self/fd/2 "$dev/stderr"
  mount --move "$dev" /dev
  rmdir "$dev"
  unset NATTER_WINE_SANDBOX
  exec "$@"
fi

# The prefix's DOS devices: every link checked, the bad ones removed.
bad=""
if [ -d "$prefix/dosdevices" ]; then
  for link in "$prefix"/dosdevices/*; do
    # A link that another test or Wine's mount manager replaces meanwhile
    # may be gone by the time it is read: a link that is not there leads
    # nowhere, and must not fail the check.
    [ -L "$link" ] || continue
    target=$(readlink "$link") || continue
    case $target in
      /dev/null | /dev/pts/[0-9]*) ;;
      /dev/* | /sys/* | /proc/*) bad="$bad $(basename "$link")->$target" ;;
      *) ;;
    esac
    case $bad in
      *"$(basename "$link")->"*) rm -f "$link" ;;
    esac
  done
fi
if [ -n "$bad" ]; then
  echo "wine_sandbox.sh: $prefix/dosdevices led to devices:$bad (removed); not run" >&2
  exit 1
fi

if [ "$(id -u)" = 0 ]; then
  namespace="unshare --mount --propagation private"
else
  namespace="unshare --user --map-current-user --mount --propagation private"
fi
# Without a namespace (unshare refused) the command is not run at all.
NATTER_WINE_SANDBOX=inside exec $namespace -- sh "$0" "$prefix" "$@"
