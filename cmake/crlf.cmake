# SPDX-License-Identifier: MIT
# Copies the text file IN to OUT with CR LF line ends, as Windows text:
#   cmake -DIN=file -DOUT=file -P crlf.cmake
# Line ends already CR LF stay as they are; a last line without a line end
# keeps none.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
