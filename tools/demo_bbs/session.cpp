// SPDX-License-Identifier: MIT
// A caller's session: every step is non-blocking and driven by the poll loop.
#include "tools/demo_bbs/session.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iostream>

#include "platform/cp437.h"
#include "tools/demo_bbs/door_process.h"
#include "tools/demo_bbs/visit_files.h"

namespace bbs {

namespace {

using std::chrono::seconds;

constexpr std::size_t kChunk = 4096;
// Beyond this much waiting for one side, the other side is not read.
constexpr std::size_t kMaxPending = 64 * 1024;
// A caller who types no name, or makes no choice at the menu, in this time is
// sent away, so no node hangs.
constexpr seconds kNameWait{120};
// How long the caller's terminal has to say where its cursor is.
constexpr seconds kProbeWait{1};
// A cursor position report is a dozen bytes: past this many keys before it,
// none is coming (a caller sending without end is read no further).
constexpr std::size_t kProbeMostKeys = 1024;
// Time to deliver the last output to a caller who does not read it.
constexpr seconds kFlushWait{10};
// After the last output, the caller's last keys are read and dropped for a
// moment before the close, so the close does not reset the connection and
// throw away what was sent.
constexpr seconds kLinger{2};

bool WouldBlock() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

std::string NodeText(int node) {
  return "node " + std::to_string(node) + ": ";
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "door exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "door killed by signal " + std::to_string(WTERMSIG(status));
  return "door status " + std::to_string(status);
}

// Today and the time of day, as DOOR.SYS writes them.
VisitCaller CallerNow(int node, const std::string& name, int minutesLeft) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  char time[8];
  std::strftime(date, sizeof date, "%m/%d/%y", &local);
  std::strftime(time, sizeof time, "%H:%M", &local);
  return {node, name, minutesLeft, date, time};
}

}  // namespace

void LogLine(const std::string& line) {
  std::cerr << "natterbbs: " << line << std::endl;
}

Session::Session(BbsContext& context, int socket, std::string peer, int node, Moment now)
    : context_(context), socket_(socket), peer_(std::move(peer)), node_(node) {
  if (node_ == 0) {
    toCaller_ = "\r\nSorry, all " + std::to_string(context_.options.nodes) +
                " nodes are busy. Please call again in a few minutes.\r\n";
    BeginClosing(now);
    return;
  }
  toCaller_ = TelnetGreeting();
  // Ask the terminal which character set it speaks, unless the sysop said.
  if (context_.options.charset == Charset::kDetect) {
    toCaller_ += CharsetProbe();
    deadline_ = now + kProbeWait;
    return;
  }
  utf8_ = context_.options.charset == Charset::kUtf8;
  ShowNamePrompt(now);
}

Session::~Session() {
  CloseSocket();
  CloseMaster();
}

void Session::Watch(std::vector<pollfd>& fds) {
  socketSlot_ = masterSlot_ = -1;
  if (socket_ >= 0) {
    short events = toCaller_.empty() ? 0 : POLLOUT;
    if (WantsCallerInput()) events |= POLLIN;
    socketSlot_ = static_cast<int>(fds.size());
    fds.push_back({socket_, events, 0});
  }
  if (master_ >= 0) {
    short events = toDoor_.empty() ? 0 : POLLOUT;
    if (toCaller_.size() < kMaxPending) events |= POLLIN;
    masterSlot_ = static_cast<int>(fds.size());
    fds.push_back({master_, events, 0});
  }
}

// Every read of the caller may queue output (echo, telnet answers) and keys
// for the door, so a caller is read only while both queues have room: one who
// sends and never reads costs a fixed amount, and the kernel holds back the
// rest. While closing, what is read is dropped.
bool Session::WantsCallerInput() const {
  if (phase_ == Phase::kClosing) return true;
  return toCaller_.size() < kMaxPending && toDoor_.size() < kMaxPending;
}

void Session::Handle(const std::vector<pollfd>& fds, Moment now) {
  constexpr short kReadable = POLLIN | POLLHUP | POLLERR;
  if (socketSlot_ >= 0 && socket_ >= 0 && (fds[socketSlot_].revents & kReadable)) ReadCaller(now);
  if (masterSlot_ >= 0 && master_ >= 0 && (fds[masterSlot_].revents & kReadable)) ReadDoor(now);
  AfterDoor(now);
  SendPending(now);
  if (deadline_ && now >= *deadline_) OnDeadline(now);
  LogEndOnce();
}

void Session::DoorExited(int status) {
  doorRunning_ = false;
  doorStatus_ = status;
}

// The caller's bytes: telnet answers go back at once; the keys go to what
// the caller is at: the terminal's answer, the name prompt, the door or the
// menu. While the line is closing they are dropped.
void Session::ReadCaller(Moment now) {
  char buffer[kChunk];
  const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
  if (n < 0 && WouldBlock()) return;
  if (n <= 0) {
    CallerGone();
    return;
  }
  if (phase_ == Phase::kClosing) return;
  std::string keys;
  decoder_.Feed({buffer, static_cast<std::size_t>(n)}, keys, toCaller_);
  switch (phase_) {
    case Phase::kAskingTerminal:
      TakeProbeAnswer(keys, now);
      break;
    case Phase::kNamePrompt:
      TakeNameKeys(keys, now);
      break;
    case Phase::kInDoor:
      // Once the door has closed its terminal, nothing more goes to it.
      if (master_ >= 0) toDoor_ += keys;
      break;
    case Phase::kMenu:
      TakeMenuKeys(keys, now);
      break;
    case Phase::kClosing:
    case Phase::kClosed:
      break;
  }
}

// The terminal's answer to the probe decides how the caller is spoken to;
// keys typed before it, with no prompt shown yet, are dropped.
void Session::TakeProbeAnswer(const std::string& keys, Moment now) {
  const std::optional<bool> utf8 = probe_.Feed(keys);
  probeKeys_ += keys.size();
  if (!utf8 && probeKeys_ > kProbeMostKeys) {
    EndProbe(false, "sent no cursor position among its keys: ", now);
  } else if (utf8) {
    EndProbe(*utf8, "speaks ", now);
  }
}

// The terminal is taken for UTF-8 or CP437 for the rest of the call.
void Session::EndProbe(bool utf8, std::string_view why, Moment now) {
  utf8_ = utf8;
  toCaller_ += CharsetProbeErase();
  LogLine(NodeText(node_) + peer_ + "'s terminal " + std::string(why) +
          (utf8_ ? "UTF-8" : "CP437"));
  ShowNamePrompt(now);
}

void Session::ShowNamePrompt(Moment now) {
  prompt_ = NamePrompt(utf8_);
  toCaller_ += NamePrompt::Greeting(node_, context_.options.nodes);
  phase_ = Phase::kNamePrompt;
  deadline_ = now + kNameWait;
}

void Session::TakeNameKeys(const std::string& keys, Moment now) {
  // Only typed keys restart the limit: telnet commands alone do not.
  if (keys.empty()) return;
  const NamePrompt::Step step = prompt_.Feed(keys);
  toCaller_ += step.echo;
  deadline_ = now + kNameWait;
  if (!step.name) return;
  name_ = *step.name;
  StartVisit(now);
  // Keys typed after Enter are the door's: they wait in its pty.
  if (phase_ == Phase::kInDoor) toDoor_ += keys.substr(step.used);
}

// The node's files on its first use in this run, then the caller's drop file.
Failure Session::WriteVisitFiles() {
  const auto node = static_cast<std::size_t>(node_);
  if (!context_.prepared[node]) {
    std::string kept;
    if (Failure failure = PrepareNode(context_.options.dir, node_, kept)) return failure;
    if (!kept.empty()) LogLine(NodeText(node_) + "keeping the sysop's " + kept);
    context_.prepared[node] = true;
  }
  return WriteDropFile(context_.options.dir, CallerNow(node_, name_, context_.options.minutesLeft));
}

// What a BBS does for a visit: the files the door reads, then the door on a
// pty of its own.
void Session::StartVisit(Moment now) {
  const Failure failure = WriteVisitFiles();
  std::string error = failure.value_or("");
  const std::optional<DoorProcess> door =
      failure ? std::nullopt
              : StartDoor(context_.options.door, context_.options.dir, node_, utf8_, error);
  if (!door) {
    LogLine(NodeText(node_) + error);
    toCaller_ += "Sorry, the door cannot be opened just now. Goodbye.\r\n";
    BeginClosing(now);
    return;
  }
  master_ = door->master;
  pid_ = door->pid;
  doorRunning_ = true;
  phase_ = Phase::kInDoor;
  deadline_.reset();
}

// The door's output, CP437 and ANSI, goes to the caller as telnet data. The
// pty reads end of file or EIO once the door has closed it.
void Session::ReadDoor(Moment) {
  char buffer[kChunk];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n < 0 && WouldBlock()) return;
  if (n <= 0) {
    CloseMaster();
    return;
  }
  const std::string_view output(buffer, static_cast<std::size_t>(n));
  toCaller_ += platform::TelnetEncode(output);
}

// Once the door has closed its terminal and ended, the visit is over: it is
// logged, and a caller still on the line is back at the BBS's menu.
void Session::AfterDoor(Moment now) {
  if (pid_ < 0 || doorRunning_ || master_ >= 0) return;
  const bool hungUp = hungUpIn_ == Phase::kInDoor;
  LogLine(NodeText(node_) + "visit of " + Cp437ToCallerUtf8(name_) + " ended" +
          (hungUp ? ", the caller hung up" : "") + " (" + DescribeStatus(doorStatus_) + ")");
  pid_ = -1;
  if (socket_ >= 0 && phase_ == Phase::kInDoor) ShowMenu(now);
}

// The BBS's menu after a visit, on a line of its own below what the door
// left on the screen (its last words stay readable), in the default colours.
void Session::ShowMenu(Moment now) {
  toDoor_.clear();
  toCaller_ +=
      "\x1B[0m\r\n\r\nBack at the Natterboard demo BBS.\r\n"
      "  (W) The wall again\r\n"
      "  (G) Goodbye\r\n"
      "Your choice: ";
  phase_ = Phase::kMenu;
  deadline_ = now + kNameWait;
}

// W runs the door again, where the caller sees what others added meanwhile;
// G says goodbye. Other keys are ignored; keys after a W are the door's.
void Session::TakeMenuKeys(const std::string& keys, Moment now) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const char key = static_cast<char>(keys[i] & ~0x20);
    if (key == 'W') {
      toCaller_ += "W\r\n";
      StartVisit(now);
      if (phase_ == Phase::kInDoor) toDoor_ += keys.substr(i + 1);
      return;
    }
    if (key == 'G') {
      toCaller_ += "G\r\n\r\nGoodbye. Call again soon.\r\n";
      BeginClosing(now);
      return;
    }
  }
}

void Session::SendPending(Moment now) {
  if (master_ >= 0 && !toDoor_.empty()) {
    const ssize_t n = write(master_, toDoor_.data(), toDoor_.size());
    if (n > 0) toDoor_.erase(0, static_cast<std::size_t>(n));
    // A pty whose door has gone takes no more keys; its read end tells.
    if (n < 0 && !WouldBlock()) toDoor_.clear();
  }
  if (socket_ >= 0 && !toCaller_.empty()) {
    const ssize_t n = send(socket_, toCaller_.data(), toCaller_.size(), MSG_NOSIGNAL);
    if (n > 0) toCaller_.erase(0, static_cast<std::size_t>(n));
    if (n < 0 && !WouldBlock()) CallerGone();
  }
  if (phase_ == Phase::kClosing && socket_ >= 0 && toCaller_.empty() && !outputShut_) {
    shutdown(socket_, SHUT_WR);
    outputShut_ = true;
    deadline_ = now + kLinger;
  }
}

void Session::OnDeadline(Moment now) {
  deadline_.reset();
  if (phase_ == Phase::kAskingTerminal) {
    // No answer: a terminal that cannot say is taken for a BBS terminal.
    EndProbe(false, "gave no cursor position: ", now);
  } else if (phase_ == Phase::kNamePrompt) {
    toCaller_ += "\r\nNo name given. Goodbye.\r\n";
    LogLine(NodeText(node_) + peer_ + " gave no name in time");
    BeginClosing(now);
  } else if (phase_ == Phase::kMenu) {
    toCaller_ += "\r\nNo choice made. Goodbye.\r\n";
    LogLine(NodeText(node_) + peer_ + " made no choice at the menu in time");
    BeginClosing(now);
  } else if (phase_ == Phase::kClosing) {
    CloseSocket();
  }
  SendPending(now);
}

void Session::BeginClosing(Moment now) {
  phase_ = Phase::kClosing;
  toDoor_.clear();
  deadline_ = now + kFlushWait;
}

// The caller hung up (or the connection failed): the pty's master side is
// closed, which hangs up the door's terminal, and the door ends by itself.
void Session::CallerGone() {
  if (phase_ != Phase::kClosing) hungUpIn_ = phase_;
  CloseSocket();
  CloseMaster();
  toCaller_.clear();
  deadline_.reset();
}

void Session::CloseSocket() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  phase_ = Phase::kClosed;
}

void Session::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

// The end of a session the visits' lines did not tell.
void Session::LogEndOnce() {
  if (!Finished() || logged_ || node_ == 0) return;
  logged_ = true;
  if (hungUpIn_ == Phase::kAskingTerminal || hungUpIn_ == Phase::kNamePrompt) {
    LogLine(NodeText(node_) + peer_ + " hung up at the name prompt");
  } else if (hungUpIn_ == Phase::kMenu) {
    LogLine(NodeText(node_) + Cp437ToCallerUtf8(name_) + " hung up at the menu");
  }
}

}  // namespace bbs
