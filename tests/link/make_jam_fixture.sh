#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the JAM fixture of the wall link's reader tests with the real tosser:
# packets from natterlink and crashwrite, tossed by crashmail into the area
# NATTERBOARD of system 21:1/100. Run by hand when the fixture must change:
#   tests/link/make_jam_fixture.sh build/link/natterlink tests/link/fixtures
set -eu
natterlink=$(realpath "$1")
out=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pkt" "$work/in" "$work/out" "$work/msg" "$work/tmp" "$work/a" "$work/b"

cat > "$work/crashmail.prefs" <<PREFS
SYSOP "Sysop A"
LOGFILE "$work/crashmail.log"
LOGLEVEL 3
DUPEFILE "$work/dupes" 200
DUPEMODE BAD
INBOUND "$work/in"
OUTBOUND "$work/out"
TEMPDIR "$work/tmp"
CREATEPKTDIR "$work/tmp"
PACKETDIR "$work/out"
STATSFILE "$work/stats"
AKA 21:1/100
DOMAIN "fidonet"
NETMAIL "NETMAIL" 21:1/100 JAM "$work/msg/netmail"
AREA "BAD" 21:1/100 JAM "$work/msg/bad"
AREA "NATTERBOARD" 21:1/100 JAM "$work/msg/natterboard"
PREFS

config() {  # directory address tag
  cat > "$1/NATLINK.CFG" <<CFG
ADDRESS $2
UPLINK 21:1/100
AREA NATTERBOARD
ORIGIN Fixture BBS
TAG $3
PACKETS $work/pkt
JAM $work/msg/natterboard
CFG
}
config "$work/a" 21:1/100 NightOwl
config "$work/b" 21:1/101 Owls

toss() { crashmail SETTINGS "$work/crashmail.prefs" TOSSDIR "$work/pkt" NOSECURITY >/dev/null; }
entry() {  # directory action name text
  printf '%s\t%s\t%s\r\n' "$2" "$3" "$4" >> "$1/NATLINK.JRN"
  "$natterlink" --dir "$1" export >/dev/null
  toss
}

# 1: an entry of system B.
entry "$work/b" 3 "Ann Lee" 'Hello from `@B'
# 2: a message written with a mail reader: no kludge of ours.
printf 'Hello all\r\nsecond line\r\n' > "$work/plain.txt"
crashwrite DIR "$work/pkt" FROMNAME "Carl Reader" FROMADDR 21:1/101 TOADDR 21:1/100 \
  AREA NATTERBOARD ORIGIN "Reader BBS" TEXT "$work/plain.txt" SUBJECT Hi >/dev/null
toss
# 3: our own entry, come back.
entry "$work/a" 1 "Sysop A" "our own line"
# 4: hostile (crashwrite's MSGID counts seconds: one second apart)
sleep 1
#: escape sequences, control bytes, a long line, an unknown action.
printf '\001NATTER: X Ev\033[2Jil\r\n\033[2J\033[1;1Hboom\007\001\177 `4red ' > "$work/evil.txt"
head -c 300 /dev/zero | tr '\0' 'x' >> "$work/evil.txt"
printf '\r\n' >> "$work/evil.txt"
crashwrite DIR "$work/pkt" FROMNAME "$(head -c 80 /dev/zero | tr '\0' 'N')" FROMADDR 21:1/101 \
  TOADDR 21:1/100 AREA NATTERBOARD ORIGIN "Evil BBS" TEXT "$work/evil.txt" >/dev/null
toss
# 5: another entry of B, which the tests mark deleted.
entry "$work/b" 9 "Bo Nix" "later"

mkdir -p "$out"
for extension in jhr jdt jdx; do cp "$work/msg/natterboard.$extension" "$out/natterboard.$extension"; done
