// SPDX-License-Identifier: MIT
#include "tests/e2e/link/ftn_rig.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/process_tools.h"
#include "tests/e2e/wall_screen.h"

namespace ftn {
namespace {

// Builds two separate systems and moves wall entries between them by running the real programs as
// child processes. Make creates the namespaces and spools, has Configure write settings whose
// paths and passwords agree, and starts a listening mailer on each side. Carry then runs the
// chain: natterlink exports into pkt, TossPackets moves that to out, Poll sends it to the other
// system's in, TossInbound files it in the JAM base and natterlink imports it. The methods hand
// each other no data; each step finds its input in files the step before left under the spool or
// door directory. The destructor undoes whatever part of this was set up.
constexpr const char* kSessionPassword = "SESSPW";
// Written both to crashmail's NODE line and to NATLINK.CFG, on both systems, so the two sides of
// every packet agree.
constexpr const char* kPacketPassword = "PKTPW";
constexpr int kMailerPort = 24554;  // inside the namespaces: no other program sees it

// A file that does not exist reads as empty text, which StartMailer relies on before binkd has
// written its first log.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// command reads it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Searches again one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The paths have to match the other two configurations: INBOUND and OUTBOUND are the folders binkd
// uses, and the NATTERBOARD base is the one LinkConfig names as JAM. The other system is both the
// linked node and the area's export target, so a tossed entry has somewhere to go.
std::string CrashmailPrefs(const System& s, const System& other) {
  const std::string r = s.root;
  return "SYSOP \"Sysop " + s.name + "\"\n"
         "LOGFILE \"" + r + "/crashmail.log\"\n"
         "LOGLEVEL 3\n"
         "DUPEFILE \"" + r + "/dupes\" 200\n"
         "DUPEMODE BAD\n"
         "DEFAULTZONE 21\n"
         "INBOUND \"" + r + "/in\"\n"
         "OUTBOUND \"" + r + "/out\"\n"
         "TEMPDIR \"" + r + "/tmp\"\n"
         "CREATEPKTDIR \"" + r + "/tmp\"\n"
         "PACKETDIR \"" + r + "/out\"\n"
         "STATSFILE \"" + r + "/stats\"\n"
         "AKA " + s.address + "\n"
         "DOMAIN \"fidonet\"\n"
         "NODE " + other.address + " \"\" \"" + kPacketPassword + "\"\n"
         "NETMAIL \"NETMAIL\" " + s.address + " JAM \"" + r + "/msg/netmail\"\n"
         "AREA \"BAD\" " + s.address + " JAM \"" + r + "/msg/bad\"\n"
         "AREA \"NATTERBOARD\" " + s.address + " JAM \"" + r + "/msg/natterboard\"\n"
         "EXPORT " + other.address + "\n";
}

// Both ends listen and call on the same port, so each mailer finds the other by address alone.
// Sessions without the password deliver to insecure, which crashmail's INBOUND does not name, so
// mail from them never reaches TossInbound.
std::string BinkdConf(const System& s, const System& other) {
  const std::string r = s.root;
  return "domain fidonet " + r + "/out 21\n"
         "address " + s.address + "@fidonet\n"
         "sysname \"System " + s.name + "\"\n"
         "sysop \"Sysop " + s.name + "\"\n"
         "location \"Test\"\n"
         "nodeinfo 115200,TCP,BINKP\n"
         "iport " + std::to_string(kMailerPort) + "\n"
         "oport " + std::to_string(kMailerPort) + "\n"
         "inbound " + r + "/in\n"
         "inbound-nonsecure " + r + "/insecure\n"
         "temp-inbound " + r + "/tmpin\n"
         "log " + r + "/binkd.log\n"
         "loglevel 4\n"
         "conlog 0\n"
         "pid-file " + r + "/binkd.pid\n"
         "node " + other.address + "@fidonet " + other.ip + " " + kSessionPassword + "\n";
}

// PACKETS is the folder TossPackets later hands to crashmail, and JAM is the base TossInbound
// fills, so a path changed here has to change there too.
std::string LinkConfig(const System& s, const System& other, const std::string& tag) {
  return "ADDRESS  " + s.address + "    ; this BBS\r\n"
         "UPLINK   " + other.address + "\r\n"
         "PASSWORD " + kPacketPassword + "\r\n"
         "AREA     NATTERBOARD\r\n"
         "ORIGIN   System " + s.name + " BBS\r\n"
         "TAG      " + tag + "\r\n"
         "PACKETS  " + s.root + "/pkt\r\n"
         "JAM      " + s.root + "/msg/natterboard\r\n";
}

// Splits at the first blank: "Vic Viewer" gives "Vic" and "Viewer", while a name without a blank
// becomes the first name with an empty last name. The 60 minutes belong with the "60:30" prompt
// that Post and Look wait for.
e2e::CallerDetails Caller(const std::string& name) {
  e2e::CallerDetails caller;
  const std::size_t blank = name.find(' ');
  caller.firstName = name.substr(0, blank);
  caller.lastName = blank == std::string::npos ? "" : name.substr(blank + 1);
  caller.port = 1;
  caller.minutes = 60;
  return caller;
}

}  // namespace

std::string Shell(const std::string& command, int* status) {
  return e2e::RunCommand({"/bin/sh", "-c", command + " 2>&1"}, status);
}

// Every early return sets whyNot and lets the half-made rig clean up after itself, so nothing
// needs undoing by hand here.
std::unique_ptr<Rig> Rig::Make(std::string& whyNot, bool asUsers) {
  if (geteuid() != 0) {
    whyNot = "network namespaces need root here";
    return nullptr;
  }
  // The shell prints a path only when it finds the program, so empty output means it is absent.
  if (asUsers && Shell("command -v setpriv").empty()) {
    whyNot = "setpriv is not installed";
    return nullptr;
  }
  // The constructor is private, which make_unique could not reach.
  std::unique_ptr<Rig> rig(new Rig);
  rig->asUsers_ = asUsers;
  // The process id keeps test programs running side by side apart: process 4321 makes
  // natter-4321-a and the interface nt4321a, well within Linux's 15 characters for an interface
  // name. Two rigs alive in one process would ask for the same names, and the second would fail.
  const std::string id = std::to_string(getpid());
  rig->a_ = std::make_unique<System>();
  rig->b_ = std::make_unique<System>();
  System& a = *rig->a_;
  System& b = *rig->b_;
  a.name = "A";
  a.address = "21:1/100";
  a.ip = "10.99.0.1";
  a.netns = "natter-" + id + "-a";
  b.name = "B";
  b.address = "21:1/101";
  b.ip = "10.99.0.2";
  b.netns = "natter-" + id + "-b";
  int status = 0;
  const std::string made = Shell("ip netns add " + a.netns, &status);
  if (status != 0) {
    whyNot = "ip netns add failed: " + made;
    return nullptr;
  }
  // Set only once the first namespace is really ours, so a failed add never makes the destructor
  // delete one that was there before. From here on a later failure removes both.
  rig->namespaces_ = true;
  Shell("ip netns add " + b.netns);
  const std::string va = "nt" + id + "a";
  const std::string vb = "nt" + id + "b";
  // Each end is created directly inside its namespace. The && chain stops at the first step that
  // fails, so one status covers them all.
  const std::string joined =
      Shell("ip link add " + va + " netns " + a.netns + " type veth peer name " + vb + " netns " +
                b.netns + " && ip -n " + a.netns + " addr add " + a.ip + "/24 dev " + va +
                " && ip -n " + b.netns + " addr add " + b.ip + "/24 dev " + vb + " && ip -n " +
                a.netns + " link set " + va + " up && ip -n " + b.netns + " link set " + vb +
                " up && ip -n " + a.netns + " link set lo up && ip -n " + b.netns +
                " link set lo up",
            &status);
  if (status != 0) {
    whyNot = "the veth pair could not be made: " + joined;
    return nullptr;
  }
  a.root = e2e::MakeTempDirectory("natter-ftn-a-");
  b.root = e2e::MakeTempDirectory("natter-ftn-b-");
  // Needs both roots, since every path in the configurations starts with them.
  rig->Configure(a, b);
  rig->Configure(b, a);
  a.door.Write("NATLINK.CFG", LinkConfig(a, b, "NightOwl"));
  b.door.Write("NATLINK.CFG", LinkConfig(b, a, "Owls"));
  rig->program_ = NATTERLINK_PROGRAM;
  if (asUsers) {
    // The BBS's user runs a copy where it may: the build tree's folders may
    // be closed to it.
    rig->program_ = a.root + "/natterlink";
    // Copied before the group change below, so the copy gets the ftn group as well.
    Shell("cp " + e2e::ShellQuote(NATTERLINK_PROGRAM) + " " + e2e::ShellQuote(rig->program_));
    // As the guide has the sysop do it.
    const std::string ftn = std::to_string(kFtnId);
    const std::string bbs = std::to_string(kBbsId);
    for (System* s : {&a, &b}) {
      const std::string root = e2e::ShellQuote(s->root);
      // The set-group-ID bit makes files created later inherit the ftn group, so the mailer and
      // the BBS's user can read each other's files. Capital X adds execute only to directories and
      // files already executable. The door directory goes to the BBS's user.
      Shell("chgrp -R " + ftn + " " + root + " && chmod -R g+rwX " + root +
            " && find " + root + " -type d -exec chmod g+s {} + && chmod o+x " + root +
            " && chown -R " + bbs + " " + e2e::ShellQuote(s->door.path()) +
            " && chmod 755 " + e2e::ShellQuote(s->door.path()));
    }
  }
  // Comes last: the mailer reads its configuration at once and, with asUsers, can open the spool
  // only after the group change.
  rig->StartMailer(a);
  rig->StartMailer(b);
  return rig;
}

void Rig::Configure(System& s, const System& other) {
  for (const char* dir : {"pkt", "in", "insecure", "tmpin", "out", "tmp", "msg"}) {
    Shell("mkdir -p " + e2e::ShellQuote(s.Spool(dir)));
  }
  WriteFile(s.Spool("crashmail.prefs"), CrashmailPrefs(s, other));
  WriteFile(s.Spool("binkd.conf"), BinkdConf(s, other));
}

// The mailer stops first, because a live process would keep its namespace in being and still write
// into the spool. Deleting the namespaces also destroys the veth pair.
Rig::~Rig() {
  for (System* s : {a_.get(), b_.get()}) {
    if (s == nullptr) continue;
    StopMailer(*s);
    if (namespaces_) Shell("ip netns del " + s->netns);
    if (!s->root.empty()) e2e::RemoveTree(s->root);
  }
}

void Rig::StartMailer(System& s) {
  ASSERT_EQ(s.mailer, -1);
  // The log may still hold lines from an earlier run. After one stop and restart it starts at 1,
  // and the wait below ends when a second "listen on" appears.
  const std::size_t before = Count(ReadFile(s.Spool("binkd.log")), "listen on");
  const std::string conf = s.Spool("binkd.conf");
  const std::string output = s.Spool("binkd.out");
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that died
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (asUsers_) {
      const std::string uid = "--reuid=" + std::to_string(kFtnId);
      const std::string gid = "--regid=" + std::to_string(kFtnId);
      // ip enters the namespace while still root and only then setpriv drops to the mailer's user;
      // the other way round, entering would be refused. Each program replaces itself with the
      // next, so the pid from fork ends up being binkd's.
      execlp("ip", "ip", "netns", "exec", s.netns.c_str(), "setpriv", uid.c_str(), gid.c_str(),
             "--clear-groups", "binkd", "-s", conf.c_str(), static_cast<char*>(nullptr));
    }
    execlp("ip", "ip", "netns", "exec", s.netns.c_str(), "binkd", "-s", conf.c_str(),
           static_cast<char*>(nullptr));
    // Reached only if exec failed. _exit skips the test program's own exit handlers and buffered
    // output, which the child inherited.
    _exit(127);
  }
  // Stored before the wait, so a mailer that never listens is still stopped by the destructor.
  s.mailer = pid;
  const e2e::Deadline deadline(20);
  while (Count(ReadFile(s.Spool("binkd.log")), "listen on") == before) {
    ASSERT_FALSE(deadline.Passed()) << "binkd of " << s.name << " did not listen:\n"
                                    << ReadFile(output) << ReadFile(s.Spool("binkd.log"));
    usleep(20000);
  }
}

void Rig::StopMailer(System& s) {
  // Besides skipping a stopped mailer, this keeps 0 and -1 away from kill, where they would signal
  // whole groups of processes.
  if (s.mailer <= 0) return;
  kill(s.mailer, SIGTERM);
  if (!e2e::WaitForChild(s.mailer, 20).ended) e2e::KillChild(s.mailer);
  // Lets StartMailer's first assertion pass again, so a test can stop and restart a mailer.
  s.mailer = -1;
}

// Each input waits for the door's answer to the one before: the prompt row, then the bytes 0xDE
// and backspace after the key. Typing ahead would no longer test what a caller sees. A failed
// assertion leaves this method, not the calling test.
void Rig::Post(System& s, const std::string& name, char key, const std::string& line) {
  s.door.MakeNode(e2e::DropFormat::DoorSys, Caller(name), true);
  e2e::CallerTerminal caller;
  caller.Start(s.door.path(), {e2e::NatterProgram(), "N0"});
  ASSERT_TRUE(caller.WaitForText(e2e::PromptRow("60:30"), e2e::kStep))
      << caller.Screen().Dump() << "\nstderr: " << caller.Errors();
  caller.Send(std::string(1, key));
  ASSERT_TRUE(caller.WaitForBytes("\xDE\x08", e2e::kStep)) << caller.Screen().Dump();
  caller.Send(line + "\r");
  const e2e::ExitStatus status = caller.WaitForExit(e2e::kStep);
  ASSERT_TRUE(status.IsExit(0)) << status.Describe() << "\nstderr: " << caller.Errors();
}

e2e::ScreenGrid Rig::Look(System& s) {
  s.door.MakeNode(e2e::DropFormat::DoorSys, Caller("Vic Viewer"), true);
  e2e::CallerTerminal caller;
  caller.Start(s.door.path(), {e2e::NatterProgram(), "N0"});
  // EXPECT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(caller.WaitForText(e2e::PromptRow("60:30"), e2e::kStep))
      << caller.Screen().Dump() << "\nstderr: " << caller.Errors();
  // Copied before the quit key, so nothing the door draws on leaving gets into the result.
  e2e::ScreenGrid screen = caller.Screen();
  caller.Send("q");
  EXPECT_TRUE(caller.WaitForExit(e2e::kStep).IsExit(0));
  return screen;
}

// The umask is a shell builtin, so it has to be set in the inner shell that runs the command. It
// makes new files 664 instead of 644, writable for the ftn group.
std::string Rig::AsBbs(const std::string& command) const {
  if (!asUsers_) return command;
  return "setpriv --reuid=" + std::to_string(kBbsId) + " --regid=" + std::to_string(kBbsId) +
         " --groups=" + std::to_string(kFtnId) + " /bin/sh -c " +
         e2e::ShellQuote("umask 002; " + command);
}

// Ends in a blank, or is empty, so Poll can put it straight before binkd. It stands after "ip
// netns exec", which needs root.
std::string Rig::AsMailer() const {
  if (!asUsers_) return "";
  return "setpriv --reuid=" + std::to_string(kFtnId) + " --regid=" + std::to_string(kFtnId) +
         " --clear-groups ";
}

std::string Rig::Link(System& s, const std::string& command, int* status) {
  return Shell(AsBbs(e2e::ShellQuote(program_) + " --dir " + e2e::ShellQuote(s.door.path()) +
                     " " + command),
               status);
}

std::string Rig::TossPackets(System& s) {
  return Shell(AsBbs("crashmail SETTINGS " + e2e::ShellQuote(s.Spool("crashmail.prefs")) +
                     " TOSSDIR " + e2e::ShellQuote(s.Spool("pkt")) + " NOSECURITY"));
}

std::string Rig::TossInbound(System& s) {
  return Shell(AsBbs("crashmail SETTINGS " + e2e::ShellQuote(s.Spool("crashmail.prefs")) +
                     " TOSS"));
}

std::string Rig::Poll(System& s, System& other) {
  return Shell("timeout 60 ip netns exec " + s.netns + " " + AsMailer() + "binkd -p -P " +
               other.address + " " + e2e::ShellQuote(s.Spool("binkd.conf")));
}

// The order is fixed, as each step consumes what the last one produced. Only natterlink's two
// statuses are asserted; the output of the tosses and the poll is not looked at.
void Rig::Carry(System& from, System& to) {
  int status = 0;
  const std::string exported = Link(from, "export", &status);
  ASSERT_EQ(status, 0) << exported;
  TossPackets(from);
  Poll(from, to);
  TossInbound(to);
  const std::string imported = Link(to, "import", &status);
  ASSERT_EQ(status, 0) << imported;
}

}  // namespace ftn
