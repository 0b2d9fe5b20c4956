#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the Debian package with CPack, unpacks it into a scratch root and
# checks what a sysop gets: the programs, the manual pages, the node files,
# and a packaged door that answers as it should.
# Usage: package_test.sh CPACK BUILD_DIR [EMULATOR...]
# A package for another processor names the emulator that runs its door.
set -eu
cpack=$1
build=$2
shift 2
. "$(dirname "$0")/make_deb.sh"
make_deb "$cpack" "$build"

# Its control fields: the description names what the package does.
for word in DOOR32.SYS "socket door" natterlink; do
  dpkg-deb -f "$deb" Description | grep -q "$word" || fail "the description does not mention $word"
done
[ "$(dpkg-deb -f "$deb" Package)" = natterboard ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = misc ] || fail "section"
# Computed from the programs: the door and the setup utility are linked
# against the C library, with the C++ runtime and libtermkey linked in.
dpkg-deb -f "$deb" Depends | grep -q 'libc6' ||
  fail "Depends lacks libc6: $(dpkg-deb -f "$deb" Depends)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"

# Its files: the programs, the manual pages, the node files, the guide.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in NATTER nattersetup natterlink natterwall; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program missing or not executable"
done
for page in NATTER.1 nattersetup.1 natterlink.1 natterwall.1; do
  gzip -t "$root/usr/share/man/man1/$page.gz" 2>/dev/null || fail "man page $page.gz"
done
share=$root/usr/share/natterboard
for file in demo/LINKTO.BBS demo/SETUP.CFG demo/DOOR.SYS natterwall-page.html \
    examples/CALLINFO.BBS examples/CHAIN.TXT examples/DORINFO1.DEF \
    examples/DOOR.SYS examples/DOOR32.SYS examples/LINKTO.1 examples/LINKTO.2 examples/LINKTO.3 \
    examples/LINKTO.4 examples/LINKTO.5 examples/SETUP.1 examples/SETUP.2 examples/SETUP.3 \
    examples/SETUP.4 examples/SETUP.5; do
  [ -s "$share/$file" ] || fail "share/natterboard/$file missing or empty"
done
[ -s "$root/usr/share/doc/natterboard/GUIDE.md" ] || fail "the guide is missing"
[ -s "$root/usr/share/doc/natterboard/README.examples" ] || fail "the examples' README is missing"
grep -q "^License: Expat$" "$root/usr/share/doc/natterboard/copyright" ||
  fail "the copyright file does not give the MIT (Expat) licence"
zcat "$root/usr/share/doc/natterboard/changelog.gz" | head -n 1 |
  grep -q "^natterboard ($(dpkg-deb -f "$deb" Version)) " ||
  fail "the changelog's newest entry is not the package's version"

# The package's architecture is that of its programs (a package for another
# processor is built with that processor's compiler and libraries).
machine=$(readelf -h "$root/usr/bin/NATTER" | sed -n 's/^ *Machine: *//p')
case $machine in
  *X86-64*) expected=amd64 ;;
  AArch64) expected=arm64 ;;
  ARM) expected=armhf ;;
  *80386*) expected=i386 ;;
  *) expected="unknown ($machine)" ;;
esac
[ "$(dpkg-deb -f "$deb" Architecture)" = "$expected" ] ||
  fail "the package is for $(dpkg-deb -f "$deb" Architecture), its programs for $expected"
for program in nattersetup natterlink; do
  [ "$(readelf -h "$root/usr/bin/$program" | sed -n 's/^ *Machine: *//p')" = "$machine" ] ||
    fail "$program is not built for $machine"
done

# The programs as the package's own Release build makes them: stack
# protection, position-independent, the global offset table read-only from
# the start, optimised with fortified calls.
for program in NATTER nattersetup natterlink natterwall; do
  binary=$root/usr/bin/$program
  readelf -d "$binary" | grep -q "BIND_NOW" || fail "$program is not linked with -z now"
  readelf -lW "$binary" | grep -q "GNU_RELRO" || fail "$program is not linked with -z relro"
  readelf -h "$binary" | grep -q "DYN" || fail "$program is not position-independent"
  readelf --dyn-syms -W "$binary" | grep -q "__stack_chk_fail" || fail "$program has no stack protector"
done
# The door and the setup utility take the C library shared, so that its
# updates reach them, and carry the C++ runtime and its support library in
# themselves.
for program in NATTER nattersetup; do
  needed=$(readelf -d "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  echo "$needed" | grep -qx 'libc\.so\.[0-9]*' || fail "$program does not take the C library shared: $needed"
  if echo "$needed" | grep -q '^libstdc++\|^libgcc_s'; then
    fail "$program takes the C++ runtime shared: $needed"
  fi
done
# Whether a call is fortified is the compiler's choice (it leaves out the
# checks it can prove needless), so the build's own commands are looked at.
commands=$build/package-release/compile_commands.json
grep -q -- "-O[23s]" "$commands" && grep -q -- "-D_FORTIFY_SOURCE=3" "$commands" ||
  fail "the package's build is not optimised with _FORTIFY_SOURCE=3: $commands"

# The Release build, as the guide has a sysop make it, is free of warnings.
log=$build/package-release/build.log
[ -s "$log" ] || fail "no log of the package's build: $log"
! grep -q "warning:" "$log" || fail "the package's Release build warns: $(grep -A3 "warning:" "$log")"

# The packaged door without a node number: the usage message on standard
# error only, and status 0.
status=0
"$@" "$root/usr/bin/NATTER" </dev/null >"$scratch/usage.out" 2>"$scratch/usage.err" || status=$?
[ "$status" -eq 0 ] || fail "NATTER without arguments ended with status $status"
[ ! -s "$scratch/usage.out" ] || fail "NATTER without arguments wrote to standard output"
first=$(head -n 1 "$scratch/usage.err")
[ "$first" = "Note: You must now pass a node number to Natterboard, in the" ] ||
  fail "unexpected usage message: $first"

# Each example node read by the packaged door, the caller on standard
# input and output pressing Q: the minutes left of its drop file appear at
# the prompt. A FIFO held open here keeps the caller connected until the
# door has read the key.
cp -r "$share/examples" "$scratch/node"
cd "$scratch/node"
mkfifo caller
exec 3<>caller
for case in 1:60 2:15 3:60 4:60; do
  node=${case%%:*}
  minutes=${case#*:}
  printf Q >&3
  status=0
  "$@" "$root/usr/bin/NATTER" "N$node" <caller >"visit.$node" 2>"visit.$node.err" 3>&- || status=$?
  [ "$status" -eq 0 ] || fail "node $node ended with status $status: $(cat "visit.$node.err")"
  LC_ALL=C grep -aq "Minutes Left: .*$minutes:30" "visit.$node" ||
    fail "node $node did not show $minutes:30 left"
done
exec 3>&-
[ -f CONVERS.TXT ] || fail "no wall file in the node directory"
echo "package $(basename "$deb") checked"
