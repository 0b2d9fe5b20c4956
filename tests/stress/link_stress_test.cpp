// SPDX-License-Identifier: MIT
// The built natterlink under attack and killed: a FIFO in the place of the
// JAM base, a busy echo's hundred thousand messages, and the program killed
// at every write, flush, rename and cut of an import and an export (strace
// injects the kill), in a normal door directory and in one that takes no new
// file. Afterwards every entry stands on the wall once and leaves in exactly
// one message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "common/link_journal.h"
#include "common/wall_file.h"
#include "platform/posix/posix_files.h"
#include "tests/e2e/process_tools.h"
#include "tests/link/jam_builder.h"
#include "tests/stress/stress_scale.h"

namespace stress {
namespace {

using linktest::JamBuilder;
using linktest::JamMessageSpec;

// Writes, flushes, renames, links, cuts and removals: where a kill can
// leave a file system half-way.
constexpr const char* kKillPoints[] = {"write",  "pwrite64",  "fsync",  "fdatasync", "rename",
                                       "renameat2", "link", "linkat", "ftruncate", "unlink"};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Have(const char* program) {
  int status = 0;
  e2e::RunCommand({"/bin/sh", "-c", std::string("command -v ") + program}, &status);
  return status == 0;
}

// A door directory with NATLINK.CFG, its packets and its echo's base.
struct LinkDir {
  std::string path = e2e::MakeTempDirectory("natter-link-");
  LinkDir() {
    std::filesystem::create_directory(path + "/pkt");
    std::filesystem::create_directory(path + "/msg");
    Write(path + "/NATLINK.CFG", "ADDRESS 21:1/100\nUPLINK 21:1/1\nPASSWORD PKTPW\nAREA NATTERBOARD\n"
                                 "ORIGIN Night Owl\nTAG NightOwl\nPACKETS " + path + "/pkt\nJAM " +
                                 path + "/msg/natterboard\n");
  }
  explicit LinkDir(const LinkDir& from) : path(e2e::MakeTempDirectory("natter-link-")) {
    e2e::RunCommand({"/bin/sh", "-c", "cp -a " + e2e::ShellQuote(from.path) + "/. " +
                                          e2e::ShellQuote(path)});
    // The configuration names the first directory's paths: point it here.
    std::string config = Read(from.path + "/NATLINK.CFG");
    for (std::size_t at; (at = config.find(from.path)) != std::string::npos;) {
      config.replace(at, from.path.size(), path);
    }
    Write(path + "/NATLINK.CFG", config);
  }
  ~LinkDir() {
    chmod(path.c_str(), 0755);
    e2e::RemoveTree(path);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  void Base(JamBuilder& jam) const {
    jam.Build();
    Write(*this / "msg/natterboard.jhr", jam.headers);
    Write(*this / "msg/natterboard.jdx", jam.index);
    Write(*this / "msg/natterboard.jdt", jam.texts);
  }
  // A door's visit: the entry on the wall and, unless a stop kept it out,
  // in the journal.
  void Post(const std::string& text, bool journaled = true) const {
    platform::posix::PosixFileSystem files;
    const JournalEntry entry{'1', "Node", text, "2026-12-22T07:24:37+01:00"};
    ASSERT_EQ(UpdateWall(files, *this / "CONVERS.TXT", {{"`%Node `%says", text}},
                         [&]() -> platform::FileError {
                           if (!journaled) return platform::FileError::kNone;
                           return AppendToJournal(files, *this / "NATLINK.JRN", entry);
                         }),
              platform::FileError::kNone);
  }
};

// The program, where another user can run it too: a copy outside the build
// tree, whose folders that user may not enter.
const std::string& ProgramForAnyone() {
  static const std::string program = [] {
    const std::string dir = e2e::MakeTempDirectory("natter-link-program-");
    chmod(dir.c_str(), 0755);
    const std::string copy = dir + "/natterlink";
    std::filesystem::copy_file(NATTERLINK_PROGRAM, copy);
    chmod(copy.c_str(), 0755);
    return copy;
  }();
  return program;
}

// natterlink `command` in `dir`, killed at the `when`-th call of `killAt`
// when it is given, as the user `uid` when it is not -1. Its exit status:
// 137 when the kill came.
int Natterlink(const LinkDir& dir, const std::string& command, const std::string& killAt = "",
               int when = 0, int uid = -1, std::string* output = nullptr) {
  std::vector<std::string> argv = {"timeout", "60"};
  if (uid >= 0) {
    argv.insert(argv.end(), {"setpriv", "--reuid=" + std::to_string(uid),
                             "--regid=" + std::to_string(uid), "--clear-groups"});
  }
  if (!killAt.empty()) {
    argv.insert(argv.end(), {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                             "inject=" + killAt + ":signal=KILL:when=" + std::to_string(when)});
  }
  argv.insert(argv.end(),
              {uid >= 0 ? ProgramForAnyone() : NATTERLINK_PROGRAM, "--dir", dir.path, command});
  int status = 0;
  const std::string out = e2e::RunCommand(argv, &status);
  if (output != nullptr) *output = out;
  return status;
}

int OnWall(const LinkDir& dir, const std::string& text) {
  const std::string wall = Read(dir / "CONVERS.TXT");
  int count = 0;
  for (std::size_t at = 80; at + 80 <= wall.size() && at < 1280; at += 160) {
    std::string record = wall.substr(at, 80);
    while (!record.empty() && record.back() == ' ') record.pop_back();
    count += record == "`0" + text;
  }
  return count;
}

// Each entry's text in the packets, with the MSGIDs it went out with.
std::map<std::string, std::set<std::string>> Sent(const LinkDir& dir) {
  std::map<std::string, std::set<std::string>> sent;
  for (const auto& file : std::filesystem::directory_iterator(dir / "pkt")) {
    const std::string bytes = Read(file.path().string());
    for (std::size_t at = bytes.find("\x01MSGID: "); at != std::string::npos;
         at = bytes.find("\x01MSGID: ", at + 1)) {
      const std::size_t idEnd = bytes.find('\r', at);
      const std::string msgid = bytes.substr(at + 8, idEnd - at - 8);
      const std::size_t natter = bytes.find("\x01NATTER: ", idEnd);
      const std::size_t textAt = bytes.find('\r', natter) + 1;
      sent[bytes.substr(textAt, bytes.find('\r', textAt) - textAt)].insert(msgid);
    }
  }
  return sent;
}

class LinkStress : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("strace")) GTEST_SKIP() << "strace is not installed";
  }
};

TEST_F(LinkStress, AFifoInThePlaceOfTheBaseHoldsNothingUp) {
  LinkDir dir;
  JamBuilder jam;
  JamMessageSpec message;
  message.origin = "21:1/101";
  jam.Add(message);
  dir.Base(jam);
  std::filesystem::remove(dir / "msg/natterboard.jdt");
  ASSERT_EQ(mkfifo((dir / "msg/natterboard.jdt").c_str(), 0600), 0);
  std::string output;
  EXPECT_EQ(Natterlink(dir, "import", "", 0, -1, &output), 1) << output;
  dir.Post("while the base is a FIFO");
  EXPECT_EQ(Natterlink(dir, "export", "", 0, -1, &output), 0) << output;
  EXPECT_EQ(Sent(dir).count("while the base is a FIFO"), 1u);
}

TEST_F(LinkStress, AnEntryOnTheWallWhoseJournalLineWasLostIsSentOnce) {
  LinkDir dir;
  dir.Post("journaled");
  ASSERT_EQ(Natterlink(dir, "export"), 0);
  // As after a power cut that kept the wall's write and lost the line's.
  dir.Post("on the wall alone", /*journaled=*/false);
  std::string output;
  ASSERT_EQ(Natterlink(dir, "export", "", 0, -1, &output), 0);
  EXPECT_EQ(output,
            "natterlink: exported 1 entry (1 found on the wall that the journal lacked)\n");
  ASSERT_EQ(Natterlink(dir, "export", "", 0, -1, &output), 0);
  EXPECT_EQ(output, "natterlink: exported 0 entries\n");
  EXPECT_EQ(Sent(dir).at("on the wall alone").size(), 1u);
}

TEST_F(LinkStress, AnImportKilledAnywhereShowsEachEntryOnce) {
  LinkDir ready;
  JamBuilder jam;
  const auto remote = [](const std::string& text, const std::string& serial) {
    JamMessageSpec m;
    m.origin = "21:1/101";
    m.msgid = "21:1/101 " + serial;
    m.text = text + "\r";
    return m;
  };
  jam.Add(remote("before", "00000001"));
  ready.Base(jam);
  ASSERT_EQ(Natterlink(ready, "import"), 0);
  jam.Add(remote("remote A", "00000002")).Add(remote("remote B", "00000003"));
  ready.Base(jam);
  int kills = 0;
  for (const char* call : kKillPoints) {
    for (int when = 1;; ++when) {
      SCOPED_TRACE(std::string(call) + " #" + std::to_string(when));
      LinkDir killed(ready);
      if (Natterlink(killed, "import", call, when) != 137) break;
      ++kills;
      // Whether callers saw the entries before the kill.
      const bool shown = OnWall(killed, "remote A") > 0;
      for (const int posts : {0, 8}) {
        SCOPED_TRACE(std::to_string(posts) + " posts after the kill");
        LinkDir after(killed);
        for (int n = 0; n < posts; ++n) after.Post("local " + std::to_string(n));
        std::string output;
        ASSERT_EQ(Natterlink(after, "import", "", 0, -1, &output), 0) << output;
        for (const char* text : {"remote A", "remote B"}) {
          if (posts == 0) {
            EXPECT_EQ(OnWall(after, text), 1) << text;
          } else if (shown) {
            EXPECT_EQ(OnWall(after, text), 0) << text << " was shown a second time";
          } else {
            EXPECT_LE(OnWall(after, text), 1) << text;
          }
        }
        EXPECT_EQ(Natterlink(after, "import", "", 0, -1, &output), 0);
        EXPECT_EQ(output, "natterlink: imported 0 entries\n");
      }
    }
  }
  EXPECT_GT(kills, 5);
}

// Kills an export at every point; then a door posts, and the next exports
// finish. `uid` runs natterlink as another user, for a door directory that
// takes no new file.
void KillEveryExport(const LinkDir& ready, int uid) {
  int kills = 0;
  for (const char* call : kKillPoints) {
    for (int when = 1;; ++when) {
      SCOPED_TRACE(std::string(call) + " #" + std::to_string(when));
      LinkDir killed(ready);
      if (uid >= 0) {
        e2e::RunCommand({"chown", "-R", std::to_string(uid), killed.path});
        chmod(killed.path.c_str(), 0555);
      }
      if (Natterlink(killed, "export", call, when, uid) != 137) break;
      ++kills;
      chmod(killed.path.c_str(), 0755);
      killed.Post("posted after the kill");
      if (uid >= 0) {
        e2e::RunCommand({"chown", "-R", std::to_string(uid), killed.path});
        chmod(killed.path.c_str(), 0555);
      }
      std::string output;
      ASSERT_EQ(Natterlink(killed, "export", "", 0, uid, &output), 0) << output;
      ASSERT_EQ(Natterlink(killed, "export", "", 0, uid, &output), 0) << output;
      const auto sent = Sent(killed);
      for (const char* text : {"one", "two", "three", "posted after the kill"}) {
        ASSERT_EQ(sent.count(text), 1u) << text << " was not sent";
        EXPECT_EQ(sent.at(text).size(), 1u) << text << " went out under two MSGIDs";
      }
      EXPECT_EQ(sent.count("already sent"), 0u);
    }
  }
  EXPECT_GT(kills, 5);
}

// A door directory with one entry exported and three waiting.
void ReadyToExport(const LinkDir& ready) {
  ready.Post("already sent");
  ASSERT_EQ(Natterlink(ready, "export"), 0);
  std::filesystem::remove_all(ready / "pkt");
  std::filesystem::create_directory(ready / "pkt");
  for (const char* text : {"one", "two", "three"}) ready.Post(text);
}

TEST_F(LinkStress, AnExportKilledAnywhereSendsEachEntryUnderOneMsgid) {
  LinkDir ready;
  ReadyToExport(ready);
  KillEveryExport(ready, -1);
}

TEST_F(LinkStress, AnExportKilledInADirectoryThatTakesNoNewFileSendsEachEntryOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "runs natterlink as another user: needs root";
  if (!Have("setpriv")) GTEST_SKIP() << "setpriv is not installed";
  LinkDir ready;
  ReadyToExport(ready);
  // The door directory is root's and closed; its files are the link's user's,
  // so they are rewritten in place. PACKETS stays open to that user.
  KillEveryExport(ready, 65534);
  e2e::RemoveTree(ProgramForAnyone().substr(0, ProgramForAnyone().rfind('/')));
}

TEST(LinkLoad, AHundredThousandMessagesKeepTheStateBoundedAndFlat) {
  const int batches = Scaled(20, 250);
  constexpr int kBatch = 400;
  LinkDir dir;
  JamBuilder jam;
  // A crafted batch first: empty messages without MSGID, each one new.
  for (int n = 0; n < 700; ++n) {
    JamMessageSpec empty;
    empty.origin = "21:1/101";
    empty.text = std::string(n % 7, ' ');
    empty.written = static_cast<std::uint32_t>(n);
    jam.Add(empty);
  }
  jam.Build();
  std::size_t atHalf = 0;
  std::size_t largest = 0;
  for (int batch = 0; batch < batches; ++batch) {
    for (int n = 0; n < kBatch; ++n) {
      const int number = batch * kBatch + n;
      JamMessageSpec m;
      m.origin = "2:5020/1042.0@fidonet";
      m.msgid = "2:5020/1042.0@fidonet " + std::to_string(10000000 + number);
      m.text = "message " + std::to_string(number) + "\r";
      jam.Add(m);
    }
    // The tosser appends the batch to the base's three files.
    const std::size_t had[] = {jam.headers.size(), jam.index.size(), jam.texts.size()};
    jam.Extend();
    const std::string* bytes[] = {&jam.headers, &jam.index, &jam.texts};
    const char* names[] = {"msg/natterboard.jhr", "msg/natterboard.jdx", "msg/natterboard.jdt"};
    for (int file = 0; file < 3; ++file) {
      std::ofstream(dir / names[file], std::ios::binary | std::ios::app)
          << (batch == 0 ? *bytes[file] : bytes[file]->substr(had[file]));
    }
    std::string output;
    ASSERT_EQ(Natterlink(dir, "import", "", 0, -1, &output), 0) << output;
    ASSERT_EQ(output, "natterlink: imported 8 entries\n");
    const std::size_t size = std::filesystem::file_size(dir / "NATLINK.DAT");
    largest = std::max(largest, size);
    if (batch + 1 == batches / 2) atHalf = size;
  }
  EXPECT_LE(largest, 64u * 1024) << "NATLINK.DAT outgrew what it is read with";
  const std::size_t atEnd = std::filesystem::file_size(dir / "NATLINK.DAT");
  EXPECT_LT(static_cast<double>(atEnd), 1.05 * static_cast<double>(atHalf));
  EXPECT_EQ(OnWall(dir, "message " + std::to_string(batches * kBatch - 1)), 1);
  for (const char* command : {"status", "export"}) EXPECT_EQ(Natterlink(dir, command), 0);
}

}  // namespace
}  // namespace stress
