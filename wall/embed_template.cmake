# SPDX-License-Identifier: MIT
# Writes OUTPUT, a C++ file that defines kDefaultPageTemplate as the bytes of
# INPUT, so that the program carries docs/natterwall-page.html as it is.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR length "${hexLength} / 2")
# Lines of 16 bytes, each a string literal of its own, the bytes as \xHH.
string(REPEAT "[0-9a-f]" 32 chunk)
string(REGEX REPLACE "(${chunk})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
string(REGEX REPLACE "([^\n]+)" "    \"\\1\"" lines "${hex}")
file(WRITE ${OUTPUT} "// SPDX-License-Identifier: MIT\n"
  "// Generated from docs/natterwall-page.html; do not edit.\n"
  "#include \"wall/page_template.h\"\n\n"
  "const std::string_view kDefaultPageTemplate{\n${lines}\n    , ${length}};\n")
