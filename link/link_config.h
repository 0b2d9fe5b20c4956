// SPDX-License-Identifier: MIT
// NATLINK.CFG: the wall link's settings, one "KEY value" a line, keys in any
// case, ";" starting a comment; and the FTN addresses they name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/files.h"

// zone:net/node[.point], the address that a system is known by in its zone;
// a domain written after it ("@fidonet") names the network and is left out.
struct FtnAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  bool operator==(const FtnAddress&) const = default;
};

// Nothing unless the whole text is an address with numbers from 0 to 65535
// and a zone above 0, and, after an "@", a domain of up to 32 letters,
// digits, dots, hyphens and underscores ("21:1/105@fidonet"). A point of 0
// ("21:1/100.0") is the node itself.
std::optional<FtnAddress> ParseAddress(std::string_view text);
// "21:1/100", or "21:1/100.5" for a point.
Text FormatAddress(const FtnAddress& address);
// "1/101": how an entry of a system without a TAG is shown.
Text NetNode(const FtnAddress& address);

inline constexpr std::size_t kPasswordLength = 8;
inline constexpr std::size_t kTagLength = 12;
// The permissions of every file natterlink makes: owner read-write, group
// read. A packet carries the packet password.
inline constexpr unsigned kDefaultFileMode = 0640;

struct LinkConfig {
  FtnAddress address;
  FtnAddress uplink;
  Text password;  // may be empty; never shown
  Text area;
  Text origin;
  Text tag;
  Text packets;  // directory for exported packets
  Text jam;      // the echo's JAM base, without extension
  unsigned fileMode = kDefaultFileMode;  // of the files natterlink makes
};

struct LinkConfigReading {
  std::optional<LinkConfig> config;
  Text error;  // one line naming the key and the line; never a value
};

// Reads the settings from the configuration file's lines.
LinkConfigReading ParseLinkConfig(const std::vector<std::string>& lines);
// Reads NATLINK.CFG in `directory` (which ends in a separator or is empty).
LinkConfigReading ReadLinkConfig(platform::FileSystem& files, const Text& directory);
