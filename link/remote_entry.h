// SPDX-License-Identifier: MIT
// What another system's message becomes on our wall. Everything in it is
// untrusted: control bytes go, lengths are cut, an unknown action says.
#pragma once

#include <optional>
#include <string_view>

#include "common/text.h"
#include "common/wall_file.h"
#include "link/jam_reader.h"
#include "link/link_config.h"
#include "platform/link_host.h"

inline constexpr std::size_t kRemoteNameLength = 25;
inline constexpr std::size_t kRemoteTextLength = 73;

// The first line of a message's text that is neither a kludge, the AREA
// line, nor empty; nothing past the tear line or the origin line. (Entries
// with our kludge take their first line as it is: a caller may begin a line
// with "---".)
Text FirstTextLine(std::string_view text);

// Where a message comes from: its origin address subfield (which some
// tossers leave out), else the address of its MSGID, else the last address in
// parentheses of its origin line.
std::optional<FtnAddress> OriginOf(const JamMessage& message);

// The wall entry for a message: heading "`%<name>@<TAG> <verb>" (or
// "@<net/node>" for a message without our kludge, always "says") and the
// cleaned first text line, name and line turned from the message's CHRS set
// into CP437 before they are cut. Nothing when the text is empty once cleaned.
std::optional<WallEntry> RemoteWallEntry(const JamMessage& message, platform::Charsets& charsets);
