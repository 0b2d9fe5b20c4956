#!/bin/sh
# Makes the Debian package with CPack and has lintian check it: no error and
# no warning. Exits 77 (a skip for CTest) when lintian is not installed.
# Usage: lintian_test.sh CPACK BUILD_DIR
set -eu
cpack=$1
build=$2
if ! command -v lintian >/dev/null 2>&1; then
  echo "SKIP: lintian is not installed (apt-get install lintian), the package is not checked"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
set -- "$scratch"/out/natterboard_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one natterboard .deb in $scratch/out: $*"

# Every tag is shown; errors and warnings fail the test. lintian refuses to
# run as root only in its advice, not in its result.
status=0
lintian --fail-on error,warning --display-level ">=info" "$1" >"$scratch/lintian.log" 2>&1 ||
  status=$?
grep -v "running with root privileges is not recommended" "$scratch/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings on $(basename "$1")"
echo "lintian: $(basename "$1") has no error or warning"
