#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the Windows zip with CPack, unpacks it as a sysop does into a folder
# of its own (C:\NATTER\ in the guide) and checks what is there: the
# programs at the top, no folder of the zip's own, Windows text with CR LF
# line ends, and no README meant for Linux.
# Usage: zip_test.sh CPACK CMAKE BUILD_DIR
set -eu
cpack=$1
cmake=$2
build=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G ZIP -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
set -- "$scratch"/out/natterboard-*.zip
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one natterboard zip in $scratch/out: $*"
zip=$1
mkdir "$scratch/NATTER"
(cd "$scratch/NATTER" && "$cmake" -E tar xf "$zip") || fail "the zip does not unpack"
cd "$scratch/NATTER"

# What the guide's command lines name, at the top of the folder.
for file in NATTER.EXE NATTERSETUP.EXE NATTERWALL.EXE NATTER.TXT NATTERSETUP.TXT GUIDE.TXT LICENSE.TXT \
    DEMO/LINKTO.BBS DEMO/SETUP.CFG DEMO/DOOR.SYS EXAMPLES/README.TXT EXAMPLES/LINKTO.1 \
    EXAMPLES/WINDOWS/README.TXT EXAMPLES/WINDOWS/LINKTO.1; do
  [ -s "$file" ] || fail "$file is not at the top of the unpacked zip: $(find . | head -n 20)"
done
[ -z "$(find . -name README)" ] || fail "a README meant for Linux is in the zip: $(find . -name README)"
head -n 1 LICENSE.TXT | grep -q "^MIT License" || fail "LICENSE.TXT is not the MIT licence"
grep -q 'C:\\NATTER\\NATTER.EXE' GUIDE.TXT || fail "the guide does not name C:\\NATTER\\NATTER.EXE"

# Every text file ends each of its lines with CR LF: as many line feeds as
# lines that end in CR. The programs and the 80-byte SETUP records are no text.
for file in $(find . -type f ! -name '*.EXE' ! -name 'SETUP.*' | sort); do
  feeds=$(tr -cd '\n' <"$file" | wc -c)
  crlf=$(LC_ALL=C grep -c "$(printf '\r')\$" "$file" || true)
  [ "$feeds" -gt 0 ] || fail "$file has no line end at all"
  [ "$feeds" -eq "$crlf" ] || fail "$file has line feeds without CR ($crlf of $feeds with CR)"
done
echo "zip $(basename "$zip") checked"
