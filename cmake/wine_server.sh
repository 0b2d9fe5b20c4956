#!/bin/sh
# SPDX-License-Identifier: MIT
# Wine for the Windows tests: wine_server.sh WINESERVER PREFIX ACTION [WINE]
#   prefix WINE  makes the prefix (once, before the tests are listed). Wine
#                gives each /dev/ttyS* a COM name of its own at every start,
#                the kernel's console among them: COM1 to COM99 are pointed
#                at /dev/null instead, so that no COM port a node can name
#                leads to a real serial device.
#   start WINE   one persistent wineserver for the run; a server still up
#                from listing the tests is stopped first. One program run
#                at once starts Wine's own background processes, which
#                would otherwise hold the output of the first test.
#   stop         stops it and waits until it is gone
set -eu
wineserver=$1
export WINEPREFIX="$2"
export WINEDEBUG=-all
case $3 in
  prefix)
    "$4" wineboot --init
    {
      echo REGEDIT4
      echo
      echo '[HKEY_LOCAL_MACHINE\Software\Wine\Ports]'
      n=1
      while [ $n -le 99 ]; do
        echo "\"COM$n\"=\"/dev/null\""
        n=$((n + 1))
      done
    } > "$WINEPREFIX/ports.reg"
    "$4" regedit /S "$WINEPREFIX/ports.reg"
    "$wineserver" -w
    rm -f "$WINEPREFIX"/dosdevices/com[0-9]*
    ;;
  start)
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    # The server stays after this script: it must not hold CTest's output.
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$4" cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    ;;
  *)
    echo "usage: $0 WINESERVER PREFIX prefix WINE|start WINE|stop" >&2
    exit 2
    ;;
esac
