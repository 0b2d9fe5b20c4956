#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the Debian package with CPack and has lintian check it: no error, no
# warning and no information tag (the hardening tags are information), the
# pedantic ones shown too. Exits 77 (a skip for CTest) when lintian is not installed.
# Usage: lintian_test.sh CPACK BUILD_DIR COMPILER_ID
set -eu
if ! command -v lintian >/dev/null 2>&1; then
  echo "SKIP: lintian is not installed (apt-get install lintian), the package is not checked"
  exit 77
fi
. "$(dirname "$0")/make_deb.sh"
make_deb "$1" "$2"

# Every tag is shown; errors, warnings and information fail the test.
# lintian refuses to run as root only in its advice, not in its result. The
# package is built with the tree's compiler: built with clang, glibc's headers
# fortify no printf-family call (they need GCC's __builtin_va_arg_pack), and
# lintian then finds no fortified call at all; GCC fortifies them.
suppress=""
if [ "$3" = Clang ]; then
  suppress="--suppress-tags hardening-no-fortify-functions"
  echo "NOTE: built with clang, whose printf-family calls glibc does not fortify"
fi
status=0
# shellcheck disable=SC2086 # $suppress is two words or none
lintian --fail-on error,warning,info --display-level ">=pedantic" $suppress "$deb" \
  >"$scratch/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges is not recommended" "$scratch/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors, warnings or information on $(basename "$deb")"
echo "lintian: $(basename "$deb") has no error, warning or information tag"
