// SPDX-License-Identifier: MIT
// The demo BBS's one poll loop: the listening socket on 127.0.0.1, every
// caller's session, and the doors' ends (SIGCHLD through a pipe, so the loop
// sleeps on it like on any other input).
#pragma once

#include <memory>
#include <vector>

#include "tools/demo_bbs/options.h"
#include "tools/demo_bbs/session.h"

namespace bbs {

class BbsServer {
 public:
  explicit BbsServer(const Options& options);
  ~BbsServer();
  BbsServer(const BbsServer&) = delete;
  BbsServer& operator=(const BbsServer&) = delete;

  // Serves callers until the connection limit is reached and every visit has
  // ended (without a limit, until the process is stopped). The exit status.
  int Run();

 private:
  bool Listen();
  bool CatchChildEnds();
  bool ServeOnce();
  void Accept(Moment now);
  void ReapDoors();
  int FreeNode() const;
  int PollTimeout(Moment now) const;

  BbsContext context_;
  int listener_ = -1;
  bool acceptPaused_ = false;  // out of descriptors: wait for a session to end
  int childPipe_[2] = {-1, -1};
  int connections_ = 0;
  std::vector<std::unique_ptr<Session>> sessions_;
};

}  // namespace bbs
