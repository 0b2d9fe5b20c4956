// SPDX-License-Identifier: MIT
// One telnet caller of the demo BBS, from connect to hang-up: the question
// to the caller's terminal (UTF-8 or CP437), the name prompt, the files for
// each visit, the door on its pty with the relay between the connection and
// the door, and the BBS's menu after each visit: the wall again or goodbye.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demo_bbs/charset_probe.h"
#include "tools/demo_bbs/name_prompt.h"
#include "tools/demo_bbs/options.h"
#include "tools/demo_bbs/telnet.h"
#include "tools/demo_bbs/visit_files.h"

namespace bbs {

using SteadyClock = std::chrono::steady_clock;
using Moment = SteadyClock::time_point;

// What every session shares: the options, and which nodes have had their
// files seen to in this run (by node number).
struct BbsContext {
  Options options;
  std::vector<bool> prepared;
};

// One line on standard error, the BBS's log, in UTF-8 (names are turned
// from CP437 before they are put in it).
void LogLine(const std::string& line);

class Session {
 public:
  // A caller on `socket` (non-blocking) on `node`; node 0 means every node is
  // busy: the caller is told so and the connection closed.
  Session(BbsContext& context, int socket, std::string peer, int node, Moment now);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int Node() const { return node_; }
  pid_t DoorPid() const { return doorRunning_ ? pid_ : -1; }
  // The connection is closed and the door has ended: the node is free.
  bool Finished() const { return socket_ < 0 && master_ < 0 && !doorRunning_; }
  // The next moment the session must act without input, if any.
  std::optional<Moment> Deadline() const { return deadline_; }

  // Adds the descriptors to wait on, asking for input only where the other
  // side has room for it, and for output only where some waits.
  void Watch(std::vector<pollfd>& fds);
  // Acts on what poll reported for the descriptors of the last Watch, sends
  // what is pending and acts on a deadline that has passed.
  void Handle(const std::vector<pollfd>& fds, Moment now);
  // The door process has been reaped with this wait status.
  void DoorExited(int status);

 private:
  enum class Phase { kAskingTerminal, kNamePrompt, kInDoor, kMenu, kClosing, kClosed };

  bool WantsCallerInput() const;
  void ReadCaller(Moment now);
  void TakeProbeAnswer(const std::string& keys, Moment now);
  void EndProbe(bool utf8, std::string_view why, Moment now);
  void ShowNamePrompt(Moment now);
  void TakeNameKeys(const std::string& keys, Moment now);
  Failure WriteVisitFiles();
  void StartVisit(Moment now);
  void ReadDoor(Moment now);
  void AfterDoor(Moment now);
  void ShowMenu(Moment now);
  void TakeMenuKeys(const std::string& keys, Moment now);
  void SendPending(Moment now);
  void OnDeadline(Moment now);
  void BeginClosing(Moment now);
  void CallerGone();
  void CloseSocket();
  void CloseMaster();
  void LogEndOnce();

  BbsContext& context_;
  int socket_;
  std::string peer_;
  int node_;
  Phase phase_ = Phase::kAskingTerminal;
  bool utf8_ = false;  // the caller's terminal speaks UTF-8, not CP437
  TelnetDecoder decoder_;
  CharsetProbeReader probe_;
  std::size_t probeKeys_ = 0;  // keys read while the terminal was asked
  NamePrompt prompt_;
  std::string name_;
  std::string toCaller_;  // telnet bytes waiting for the connection
  std::string toDoor_;    // keys waiting for the door's pty
  int master_ = -1;
  pid_t pid_ = -1;
  bool doorRunning_ = false;
  int doorStatus_ = 0;
  // Where the caller left, when they left before the BBS closed the line.
  std::optional<Phase> hungUpIn_;
  bool outputShut_ = false;  // everything is sent and our side is shut
  std::optional<Moment> deadline_;
  int socketSlot_ = -1;  // where Watch put the connection in the poll set
  int masterSlot_ = -1;
  bool logged_ = false;
};

}  // namespace bbs
