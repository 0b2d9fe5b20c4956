# SPDX-License-Identifier: MIT
# Sourced by the package tests: a scratch directory removed on exit, `fail`,
# and `make_deb CPACK BUILD_DIR`, which makes the Debian package with CPack
# apart from the build tree and sets `deb` to its path.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

make_deb() {
  "$1" --config "$2/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
  set -- "$scratch"/out/natterboard_*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "not one natterboard .deb in $scratch/out: $*"
  deb=$1
}
