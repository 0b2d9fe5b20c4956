// SPDX-License-Identifier: MIT
// Other systems' text in code page 437: the character sets that BBS echoes
// carry, named by their CHRS kludge, decoded by the host and written back in
// CP437, a character that CP437 lacks as "?".
#pragma once

#include <string_view>

#include "common/text.h"
#include "platform/link_host.h"

// The host's name of the set that a CHRS kludge's value names ("UTF-8 4"
// gives "UTF-8", "LATIN-1 2" gives "ISO-8859-1"); empty for CP437 (IBMPC)
// and for a set unknown here, whose text is taken as CP437.
Text CharsetOfKludge(std::string_view kludge);

// `bytes`, written in the set of the CHRS kludge `kludge`, in CP437. Bytes
// below 80h stay as they are (control bytes too, for the cleaning that
// follows); as they are also for CP437, a missing kludge or an unknown set.
Text TextInCp437(platform::Charsets& charsets, std::string_view kludge, std::string_view bytes);
