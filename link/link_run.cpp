// SPDX-License-Identifier: MIT
#include "link/link_run.h"

#include <algorithm>

#include "common/link_journal.h"
#include "link/packet.h"

namespace {

// Turns the command line into one run and an exit status. RunNatterlink parses the arguments,
// reads the configuration, and puts host, directory and settings into a LinkRun that the chosen
// command works from. Export and import start only after the file modes are set and the run lock
// is held; status branches off before both. ShowStatus gathers its lines from the settings, the
// journal, the pending packet and the state, and a failure goes through LinkRun::Fail, which
// prints it and gives the status to return.
constexpr std::string_view kUsage =
    "usage: natterlink [--dir DIR] export|import|status";

// What --help prints after the usage line.
constexpr std::string_view kHelp =
    "Carries the NATTER wall's entries to and from other BBSes over an FTN echo,\n"
    "through the BBS's own tosser and mailer. It works in the door directory, the\n"
    "directory of CONVERS.TXT: the current one, or DIR.\n"
    "\n"
    "Commands:\n"
    "  export   the door's new entries (NATLINK.JRN) as one echomail packet in the\n"
    "           PACKETS directory, for the tosser\n"
    "  import   the echo's new messages, from its JAM base, onto the wall\n"
    "  status   the settings (the password only as set or unset), the entries\n"
    "           waiting and the last messages sent and taken; writes nothing\n"
    "\n"
    "Options:\n"
    "  --dir DIR   the door directory\n"
    "  --help, -h  print this help and end\n"
    "  --version   print the version and end\n"
    "\n"
    "Files in the door directory:\n"
    "  NATLINK.CFG  the settings, read: ADDRESS, UPLINK, PASSWORD, AREA, ORIGIN,\n"
    "               TAG, PACKETS, JAM\n"
    "  NATLINK.JRN  the door's entries to send; export empties it\n"
    "  CONVERS.TXT  the wall; import adds to it\n"
    "  NATLINK.DAT  the last message serial and MSGIDs sent and taken\n"
    "  NATLINK.OUT  a packet not yet in PACKETS, sent by the next export\n"
    "  NATLINK.LCK  held while an export or import runs\n"
    "Elsewhere: export writes PACKETS/<8 hex digits>.pkt; import reads the JAM\n"
    "base's .jhr, .jdx and .jdt under the tosser's lock.\n"
    "\n"
    "Exit status: 0 done (also with nothing to do); 1 a file, the JAM base or the\n"
    "state failed (one line on standard error says which); 2 a wrong command line\n"
    "or NATLINK.CFG.";

// Each line of `text` as a line of output.
void PrintLines(platform::Output& out, std::string_view text) {
  // A last line without a newline works too: end is then the text's size, and the second min keeps
  // remove_prefix from going past it. Two newlines in a row print an empty line.
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    out.Line(Text(text.substr(0, end)));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The directory as a prefix of file names.
Text AsDirectory(std::string_view dir) {
  Text directory(dir);
  // An empty directory stays empty, as a lone "/" would move every file to the root. "door"
  // becomes "door/", while "door/" and "door\" stay as they are.
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

}  // namespace

int LinkRun::Fail(const Text& line) {
  host.output.ErrorLine("natterlink: " + line);
  return kExitFailed;
}

int ShowStatus(LinkRun& run) {
  platform::Output& out = run.host.output;
  const LinkConfig& c = run.config;
  out.Line("address   " + FormatAddress(c.address));
  out.Line("uplink    " + FormatAddress(c.uplink));
  out.Line(Text("password  ") + (c.password.empty() ? "unset" : "set"));
  out.Line("area      " + c.area);
  out.Line("origin    " + c.origin);
  out.Line("tag       " + c.tag);
  out.Line("packets   " + c.packets);
  out.Line("jam       " + c.jam);
  // The journal is only looked at: status writes nothing.
  std::size_t waiting = 0;
  auto journal = run.host.foreign.OpenForReading(run.Path(kJournalName), false, 0);
  // No journal file means nothing is waiting and shows as 0 entries; any other failure to open it
  // ends the command.
  if (journal.ok()) {
    const auto size = journal.value->Size();
    const auto bytes = journal.value->Read(0, size.ok() ? static_cast<std::size_t>(size.value) : 0);
    if (!size.ok() || !bytes.ok()) {
      return run.Fail(run.Path(kJournalName) + ": " + Text(platform::Describe(bytes.error)));
    }
    waiting = ParseJournal(bytes.value).size();
  } else if (journal.error != platform::FileError::kFileNotFound) {
    return run.Fail(run.Path(kJournalName) + ": " + Text(platform::Describe(journal.error)));
  }
  out.Line("journal   " + std::to_string(waiting) + " entries waiting");
  auto pending = run.host.foreign.OpenForReading(run.Path(kPendingName), false, 0);
  if (pending.ok()) {
    // Sixteen bytes cover the first line, since a packet name has 12 characters and its newline
    // makes 13.
    const auto start = pending.value->Read(0, 16);
    const Text name = start.ok() ? start.value.substr(0, start.value.find('\n')) : Text();
    // An empty first line or a leading zero byte counts as no pending packet and prints nothing.
    // Other text that is no packet name is shown as damaged, and the command goes on.
    if (IsPacketName(name)) {
      out.Line("pending   " + name + " (the next export sends it)");
    } else if (!name.empty() && name.front() != '\0') {
      out.Line("pending   " + run.Path(kPendingName) + " is damaged");
    }
  }
  // A lenient reading lets one damaged line cost only itself, so the last messages can still be
  // shown. A file that cannot be opened or read gives no state even so, unless it is merely
  // missing.
  const LinkStateReading state = ReadLinkState(run.host, run.Path(kStateName), /*lenient=*/true);
  if (!state.state) return run.Fail(state.error);
  const LinkState& s = *state.state;
  // What the files hold may be anything: no control byte reaches the terminal.
  out.Line("exported  " + (s.lastExported.empty() ? Text("none") : MaskControls(s.lastExported)));
  out.Line("imported  " + (s.lastImported.empty() ? Text("none") : MaskControls(s.lastImported)));
  return kExitDone;
}

int RunNatterlink(platform::LinkHost& host, const std::vector<std::string>& arguments) {
  // The command line: an optional directory and one command.
  Text dir;
  Text command;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Help and version act when the loop reaches them: arguments after them are not looked at, but
    // a wrong one before them has already ended in the usage error.
    if (argument == "--help" || argument == "-h") {
      host.output.Line(Text(kUsage));
      PrintLines(host.output, kHelp);
      return kExitDone;
    }
    if (argument == "--version") {
      host.output.Line(Text(kProgramName) + " " + Text(kProgramVersion));
      return kExitDone;
    }
    // A second --dir, or one with nothing after it, fails this test, matches no command either,
    // and ends in the usage error.
    if (argument == "--dir" && i + 1 < arguments.size() && dir.empty()) {
      dir = arguments[++i];
      // The "." also marks the option as used, because an empty dir would let a second --dir
      // through.
      if (dir.empty()) dir = ".";
    } else if (command.empty() && (argument == "export" || argument == "import" ||
                                   argument == "status")) {
      command = argument;
    } else {
      host.output.ErrorLine(Text(kUsage));
      return kExitUsage;
    }
  }
  if (command.empty()) {
    host.output.ErrorLine(Text(kUsage));
    return kExitUsage;
  }
  // The configuration, read before anything is written.
  const Text directory = AsDirectory(dir);
  LinkConfigReading reading = ReadLinkConfig(host.files, directory);
  if (!reading.config) {
    host.output.ErrorLine("natterlink: " + reading.error);
    return kExitUsage;
  }
  LinkRun run{host, directory, *reading.config};
  // Leaving here keeps status from changing file modes and from waiting for a running export or
  // import.
  if (command == "status") return ShowStatus(run);
  // Every file a run makes gets the configured permissions, and the link's
  // own files keep them, also those an older version made.
  host.own.SetCreationMode(run.config.fileMode);
  for (const std::string_view name : {kStateName, kPendingName, kRunLockName}) {
    if (const platform::FileError error = host.own.KeepMode(run.Path(name), run.config.fileMode);
        error != platform::FileError::kNone) {
      return run.Fail(run.Path(name) + ": " + Text(platform::Describe(error)));
    }
  }
  // One export or import at a time in this directory.
  auto runLock = host.files.OpenRecordFile(run.Path(kRunLockName), platform::LockMode::kExclusive,
                                           kRunLockWaitSeconds);
  if (!runLock.ok()) {
    return run.Fail(run.Path(kRunLockName) + ": " + Text(platform::Describe(runLock.error)));
  }
  // runLock stays in scope until the command has returned, so the whole export or import, with its
  // reads and writes of the state, runs under the lock.
  return command == "export" ? ExportEntries(run) : ImportEntries(run);
}
