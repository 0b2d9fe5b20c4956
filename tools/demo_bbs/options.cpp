// SPDX-License-Identifier: MIT
// Reading the demo BBS's options.
#include "tools/demo_bbs/options.h"

#include <charconv>
#include <string_view>

namespace bbs {

namespace {

// A whole number in [low, high], or nothing.
std::optional<int> NumberIn(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must also reach the end of the text: "80x" yields 80 but stops at the x and is
  // refused. Empty text and a number too large for int come back as a problem.
  if (problem != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // A minus sign does parse, so "-1" gets this far and is turned down by the range.
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Ties an option's name to the Options field it fills, through a pointer to member, and to its
// range, both ends included.
struct NumberOption {
  std::string_view name;
  int Options::*field;
  int low;
  int high;
};

// A further number option needs only a row here to be parsed. Port 0 lets the system choose a free
// port, and 0 for the connections means no limit.
constexpr NumberOption kNumberOptions[] = {
    {"--port", &Options::port, 0, 65535},
    {"--nodes", &Options::nodes, 1, 99},
    {"--max-connections", &Options::maxConnections, 0, 1000000},
    {"--minutes", &Options::minutesLeft, 1, 9999},
};

// Sets a number option from its value; false with `error` set when the
// value is not a number in the option's range.
bool TakeNumber(Options& options, const NumberOption& option, std::string_view value,
                std::string& error) {
  const std::optional<int> number = NumberIn(value, option.low, option.high);
  if (!number) {
    // For --nodes this reads "--nodes wants a number from 1 to 99". The field keeps its earlier
    // value.
    error = std::string(option.name) + " wants a number from " + std::to_string(option.low) +
            " to " + std::to_string(option.high);
    return false;
  }
  options.*option.field = *number;
  return true;
}

// Takes the option at argv[i] and, for one with a value, argv[i + 1]; false
// with `error` set when it is unknown or its value is wrong.
bool TakeOption(Options& options, int argc, char** argv, int& i, std::string& error) {
  const std::string_view name = argv[i];
  // Options without a value are dealt with before the next argument is taken below; further down
  // they would swallow it.
  if (name == "--utf8" || name == "--cp437") {
    const Charset charset = name == "--utf8" ? Charset::kUtf8 : Charset::kCp437;
    // Repeating the same charset is accepted; only the other one conflicts, in whichever order the
    // two come.
    if (options.charset != Charset::kDetect && options.charset != charset) {
      error = "--utf8 and --cp437 exclude each other";
      return false;
    }
    options.charset = charset;
    return true;
  }
  if (name == "--version") {
    options.version = true;
    return true;
  }
  if (name == "--once") {
    // Shares its field with --max-connections, so the later of the two on the command line wins.
    options.maxConnections = 1;
    return true;
  }
  // Moving i here also moves the caller's loop past the value. With no argument left the value is
  // empty, which the path check and the number parse both refuse.
  const std::string_view value = i + 1 < argc ? argv[++i] : "";
  if ((name == "--dir" || name == "--door") && value.empty()) {
    error = std::string(name) + " wants a path";
    return false;
  }
  if (name == "--dir") options.dir = value;
  if (name == "--door") options.door = value;
  if (name == "--dir" || name == "--door") return true;
  for (const NumberOption& option : kNumberOptions) {
    if (name == option.name) return TakeNumber(options, option, value, error);
  }
  // Reached only when no name matched, so the value already taken does not matter: parsing stops
  // here.
  error = "unknown option: " + std::string(name);
  return false;
}

}  // namespace

// Nothing is returned both for --help and for a mistake. The caller tells them apart by the error
// text, which is empty for help, and picks its exit status from that.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options options;
  options.door = NATTERBBS_DEFAULT_DOOR;
  // Text left from before would make a plain --help look like a mistake.
  error.clear();
  for (int i = 1; i < argc; ++i) {
    // Seen only when its turn comes: a wrong option before it is reported instead, and directly
    // after --dir it is taken as the path.
    if (std::string_view(argv[i]) == "--help") return std::nullopt;
    if (!TakeOption(options, argc, argv, i, error)) return std::nullopt;
  }
  return options;
}

std::string Usage() {
  // The ranges and defaults are written out as plain text, so a changed default must be changed
  // here too.
  return "usage: natterbbs [--port N] [--nodes N] [--dir DIR] [--door PATH]\n"
         "                 [--utf8 | --cp437] [--minutes N] [--max-connections N | --once]\n"
         "       natterbbs --help | --version\n"
         "A small telnet BBS on 127.0.0.1 (port 2323 unless given) that runs the\n"
         "NATTER door for each caller, on nodes 1 to N (4 unless given). DIR is\n"
         "the BBS directory (the current one unless given): the nodes' LINKTO.n\n"
         "and SETUP.n, their drop files under nodeN/ and the shared wall under\n"
         "natter/. At connect time the BBS asks each caller's terminal whether it\n"
         "wants UTF-8 or CP437; --utf8 or --cp437 takes every caller as one of the\n"
         "two without asking. --max-connections ends the BBS once that many callers\n"
         "have come and gone; --once is 1.\n";
}

std::string VersionLine() {
  // The two parts join as adjacent literals, so NATTERBBS_VERSION has to be a quoted string.
  return "natterbbs (Natterboard) " NATTERBBS_VERSION;
}

}  // namespace bbs
