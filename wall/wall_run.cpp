// SPDX-License-Identifier: MIT
#include "wall/wall_run.h"

#include <charconv>

#include "common/main_config.h"
#include "platform/cp437.h"
#include "wall/moderation.h"
#include "wall/wall_entries.h"
#include "wall/wall_page.h"

#ifndef NATTER_VERSION
// Runs the natterwall program from its arguments to an exit status. RunNatterwall answers help and
// version first, has the whole command line checked by ReadCommandLine, settles the door directory
// and then hands over to the one command asked for. A WallRun carries the host and the directory
// to each command, and its Fail gives both the error line and the status to return. Export alone
// needs more beforehand: its title and template are settled before ExportWall is called.
#define NATTER_VERSION "unknown"
#endif

namespace {

using platform::FileError;

constexpr std::string_view kUsage[] = {
    "usage: natterwall [--dir DIR] list [--json]",
    "       natterwall [--dir DIR] remove N",
    "       natterwall [--dir DIR] clear",
    "       natterwall [--dir DIR] export [--html FILE] [--json FILE] [--atom FILE]",
    "                  [--template FILE] [--title TEXT] [--watch]",
};

constexpr std::string_view kHelp[] = {
    "",
    "The wall of the door directory DIR, or else of the one that SETUP.CFG in the",
    "current directory names.",
    "  list        the eight entries, 1 the newest, as the door draws them",
    "  remove N    takes entry N (1 to 8) off the wall, and out of the link's journal",
    "  clear       empties the wall, and the link's journal",
    "  export      writes the wall as a web page, JSON and an Atom feed;",
    "              --watch writes them again on every change, until stopped",
};

// Filled by ReadCommandLine, where an empty string means that the option was not given. That works
// because SetValue refuses empty values.
struct CommandLine {
  std::string command;
  std::string dir;
  bool dirGiven = false;
  bool json = false;  // list --json
  int position = 0;   // remove N
  std::string templateFile;
  ExportOptions options;
};

// Help was asked for, so it goes to the normal output with the descriptions; after a wrong command
// line the usage lines alone go to the error output.
void PrintUsage(platform::Output& out, bool help) {
  for (std::string_view line : kUsage) {
    if (help) {
      out.Line(line);
    } else {
      out.ErrorLine(line);
    }
  }
  if (help) {
    for (std::string_view line : kHelp) out.Line(line);
  }
}

bool IsCommand(std::string_view word) {
  return word == "list" || word == "remove" || word == "clear" || word == "export";
}

// Options that take a value, whatever the command; --json takes one only
// for export.
bool TakesValue(std::string_view option, std::string_view command) {
  return option == "--dir" || option == "--html" || option == "--atom" || option == "--template" ||
         option == "--title" || (option == "--json" && command == "export");
}

// The command comes first among the words that are no option's value.
std::string FindCommand(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (IsCommand(arguments[i])) return arguments[i];
    // The command is not known yet, so --json counts here as taking no value. In "--json wall.json
    // export" the file name is no command word and is passed over, and export is still found. For
    // the other options the value is skipped, so "--dir list clear" means clear.
    if (TakesValue(arguments[i], "")) ++i;
  }
  return {};
}

bool SetValue(CommandLine& line, std::string_view option, const std::string& value) {
  std::string* target = nullptr;
  if (option == "--dir") {
    line.dirGiven = true;
    target = &line.dir;
  } else if (option == "--html") {
    target = &line.options.html;
  } else if (option == "--json") {
    target = &line.options.json;
  } else if (option == "--atom") {
    target = &line.options.atom;
  } else if (option == "--template") {
    target = &line.templateFile;
  } else {
    // What is left is --title, as callers pass only options that TakesValue accepts; a new option
    // there needs its own branch here.
    target = &line.options.title;
  }
  // The target starts out empty, so text in it means a second use of the option.
  if (!target->empty() || value.empty()) return false;  // given twice, or empty
  *target = value;
  return true;
}

// The command line read; nothing when it is wrong.
std::optional<CommandLine> ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // Found ahead of the main loop because the command decides how --json is read, even when that
  // option stands before it.
  line.command = FindCommand(arguments);
  if (line.command.empty()) return std::nullopt;
  bool commandSeen = false;
  bool positionSeen = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (TakesValue(argument, line.command)) {
      // The bound is tested first, so the ++i that takes the value cannot run past the end; it
      // also makes the loop skip that value.
      if (i + 1 >= arguments.size() || !SetValue(line, argument, arguments[++i]))
        return std::nullopt;
    } else if (argument == "--json" && line.command == "list") {
      line.json = true;
    } else if (argument == "--watch" && line.command == "export") {
      line.options.watch = true;
    } else if (argument == line.command && !commandSeen) {
      // Only the first such word is the command. A second one falls through to the branches below
      // and, being no number, makes the line wrong.
      commandSeen = true;
    } else if (line.command == "remove" && commandSeen && !positionSeen) {
      const auto parsed =
          std::from_chars(argument.data(), argument.data() + argument.size(), line.position);
      // The whole word must be a number: "3x" stops before its end, "0" and "9" are out of range,
      // and a value too large for an int comes back as an error.
      if (parsed.ec != std::errc() || parsed.ptr != argument.data() + argument.size() ||
          line.position < 1 || line.position > 8) {
        return std::nullopt;
      }
      positionSeen = true;
    } else {
      return std::nullopt;
    }
  }
  if (line.command == "remove" && !positionSeen) return std::nullopt;
  // An export with no file to write would do nothing, so at least one of the three forms is
  // required.
  if (line.command == "export" && line.options.html.empty() && line.options.json.empty() &&
      line.options.atom.empty()) {
    return std::nullopt;
  }
  if (line.command != "export" && (!line.templateFile.empty() || !line.options.title.empty())) {
    return std::nullopt;
  }
  return line;
}

// The door directory as a prefix of file names: as given, with a separator
// put after it.
Text AsDirectory(std::string_view dir) {
  // "natter" becomes "natter/", while "C:\NATTER\" stays as it is. Empty text stays empty, since a
  // lone "/" would name the root in place of the current directory.
  Text directory(dir);
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

// The door directory that SETUP.CFG in the current directory names, as the
// door reads it; nothing (and the reason in `failure`) without one.
std::optional<Text> ConfiguredDirectory(platform::FileSystem& files, std::string& failure) {
  const std::string config = "SETUP.CFG";
  // A missing SETUP.CFG is not made here.
  if (const auto lines = files.ReadTextLines(config); lines.error == FileError::kFileNotFound) {
    failure = "SETUP.CFG: File not found (run natterwall in the node's directory, or give --dir)";
    return std::nullopt;
  }
  // Other read errors are not handled above; they come back from this call and are reported with
  // their description.
  const auto records = ReadMainRecords(files, config, 1);
  if (!records.ok()) {
    failure = "SETUP.CFG: " + std::string(platform::Describe(records.error));
    return std::nullopt;
  }
  // A zero byte in the record means that no directory was filled in. Otherwise the record is used
  // as it stands, without going through AsDirectory.
  const Text& directory = records.value.front();
  if (directory.find('\0') != Text::npos) {
    failure = "SETUP.CFG names no door directory (write it with nattersetup, or give --dir)";
    return std::nullopt;
  }
  return directory;
}

// The last name of a path: "natter" of "/srv/bbs/natter/" or "C:\NATTER\".
std::string LastName(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  // The colon counts as a separator for DOS drives: "C:\" is cut to "C:" and gives an empty name,
  // as "/" does, and DefaultTitle has to deal with that.
  const std::size_t slash = path.find_last_of("/\\:");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The page's title by default: the door directory's name.
// A name in UTF-8 stays as it is (a Linux directory's); any other is CP437,
// as a DOS path typed in the setup utility is.
std::string DefaultTitle(platform::FileSystem& files, const Text& directory) {
  std::string name = LastName(directory);
  // An empty directory or "." says nothing as a title, so the current directory's name is used; at
  // a root that is empty too, and the fixed name below steps in.
  if (name.empty() || name == ".") name = LastName(files.CurrentDirectory());
  if (name.empty()) return "Natterboard";
  Utf8ToCp437 decoder;
  std::string cp437;
  for (const char c : name) decoder.Feed(static_cast<std::uint8_t>(c), cp437);
  std::string back;
  for (const char c : cp437) AppendUtf8(back, Cp437Glyph(static_cast<std::uint8_t>(c)));
  // The name was taken to CP437 and back. The same bytes again mean it can stay; any difference
  // sends the original name through GlyphText.
  return back == name ? name : GlyphText(name);
}

// The sysop's template: a text file, its lines joined by LF.
std::optional<std::string> ReadTemplate(platform::FileSystem& files, const std::string& path,
                                        std::string& failure) {
  const auto lines = files.ReadTextLines(path);
  if (!lines.ok()) {
    failure = path + ": " + std::string(platform::Describe(lines.error));
    return std::nullopt;
  }
  std::string text;
  for (const std::string& line : lines.value) text += line + "\n";
  // FillTemplate makes the same test, but here the message can name the file, and the run ends
  // before the export begins.
  if (text.find("{{wall}}") == std::string::npos) {
    failure = path + ": the template has no {{wall}}";
    return std::nullopt;
  }
  return text;
}

// The entry as one plain line: "Ann says: hello".
std::string Plainly(std::string_view heading, std::string_view line) {
  // WallItems reads a whole wall, so 14 blank records are put before the entry's two to make 16.
  // The entry then stands in the newest place, which is the last item.
  const Text both = Text(heading) + Text(line);
  const std::vector<WallItem> items = WallItems(Text(14 * kRecordSize, ' ') + both);
  const WallItem& item = items.back();
  if (item.empty) return "(empty)";
  return (item.verb.empty() ? item.name : item.name + " " + item.verb) + ": " + item.text;
}

}  // namespace

// Returns the status so that a caller can report and leave in one statement.
int WallRun::Fail(const std::string& line) {
  host.output.ErrorLine("natterwall: " + line);
  return kExitFailed;
}

// Expects a position from 1 to 8, which ReadCommandLine has checked.
int RemoveWallEntry(WallRun& run, int position) {
  const Removal removal = RemoveEntry(run.host.files, run.directory, position);
  if (removal.error != FileError::kNone) {
    return run.Fail(removal.failedFile + ": " + std::string(platform::Describe(removal.error)) +
                    " (the wall is unchanged)");
  }
  platform::Output& out = run.host.output;
  // An empty place is no failure: nothing had to be done, and the status is that of success.
  if (removal.empty) {
    out.Line("natterwall: entry " + std::to_string(position) + " is empty: the wall is unchanged");
    return kExitDone;
  }
  out.Line("natterwall: removed entry " + std::to_string(position) + ", " +
           Plainly(removal.heading, removal.line));
  // The removal itself is already reported; this adds what became of the entry's copy for the
  // link, and says nothing where there is no link.
  switch (removal.fate) {
    case LinkFate::kNoLink:
      break;
    case LinkFate::kHeldBack:
      out.Line(
          "natterwall: it was still waiting in NATLINK.JRN and is taken out: it is never sent");
      break;
    case LinkFate::kMaybeSent:
      out.Line(
          "natterwall: an interrupted export took it (NATLINK.OUT): it may have been sent, and "
          "what was sent cannot be recalled");
      break;
    case LinkFate::kNotInJournal:
      out.Line(
          "natterwall: it was not waiting in NATLINK.JRN: if it was posted here, it has been sent "
          "already and cannot be recalled");
      break;
  }
  return kExitDone;
}

int ClearWallEntries(WallRun& run) {
  const Clearing clearing = ClearWall(run.host.files, run.directory);
  if (clearing.error != FileError::kNone) {
    return run.Fail(clearing.failedFile + ": " + std::string(platform::Describe(clearing.error)) +
                    " (the wall is unchanged)");
  }
  platform::Output& out = run.host.output;
  out.Line("natterwall: cleared the wall (" + std::to_string(clearing.entries) +
           (clearing.entries == 1 ? " entry)" : " entries)"));
  // Printed for a linked wall even when the count is 0, so that the remark about entries already
  // sent is still made.
  if (clearing.linked) {
    out.Line("natterwall: " + std::to_string(clearing.heldBack) +
             (clearing.heldBack == 1 ? " entry" : " entries") +
             " waiting in NATLINK.JRN taken out: never sent; what was sent already cannot be "
             "recalled");
  }
  // Counted apart from the held-back entries, so both lines can appear for one clearing.
  if (clearing.maybeSent > 0) {
    out.Line("natterwall: an interrupted export took " + std::to_string(clearing.maybeSent) +
             (clearing.maybeSent == 1 ? " entry" : " entries") +
             " (NATLINK.OUT): they may have been sent");
  }
  return kExitDone;
}

int RunNatterwall(platform::WallHost& host, const std::vector<std::string>& arguments) {
  // Looked for before the line is read, so both work without a command and on a line that would
  // otherwise be refused.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      PrintUsage(host.output, true);
      return kExitDone;
    }
    if (argument == "--version") {
      host.output.Line("natterwall (Natterboard) " NATTER_VERSION);
      return kExitDone;
    }
  }
  std::optional<CommandLine> line = ReadCommandLine(arguments);
  if (!line) {
    PrintUsage(host.output, false);
    return kExitUsage;
  }
  // The door directory, and the template, before anything is written.
  WallRun run{host, AsDirectory(line->dir)};
  std::string failure;
  // With --dir given, SETUP.CFG is not read at all, so the program can then run from a directory
  // without one.
  if (!line->dirGiven) {
    const std::optional<Text> directory = ConfiguredDirectory(host.files, failure);
    if (!directory) return run.Fail(failure);
    run.directory = *directory;
  }
  if (line->command == "list") return ListWall(run, line->json);
  if (line->command == "remove") return RemoveWallEntry(run, line->position);
  if (line->command == "clear") return ClearWallEntries(run);
  // ReadCommandLine accepts only four commands, so what gets this far is export. The reference
  // changes the options inside `line`, which lives until ExportWall returns.
  ExportOptions& options = line->options;
  if (options.title.empty()) options.title = DefaultTitle(host.files, run.directory);
  if (line->templateFile.empty()) {
    options.pageTemplate = DefaultPageTemplate();
  } else {
    const std::optional<std::string> text = ReadTemplate(host.files, line->templateFile, failure);
    if (!text) return run.Fail(failure);
    options.pageTemplate = *text;
  }
  return ExportWall(run, options);
}
