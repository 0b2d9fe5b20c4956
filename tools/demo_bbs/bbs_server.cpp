// SPDX-License-Identifier: MIT
// Accepting callers, reaping doors, and the loop that waits on all of them.
#include "tools/demo_bbs/bbs_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace bbs {

namespace {

// The write end of the pipe that wakes the loop when a door ends. A signal
// handler can reach nothing else, so it lives here.
volatile std::sig_atomic_t childPipeWrite = -1;

void OnChildSignal(int) {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(childPipeWrite, &byte, 1);
  errno = saved;
}

bool SetNonBlockingCloseOnExec(int fd) {
  const int fdFlags = fcntl(fd, F_GETFD);
  const int flFlags = fcntl(fd, F_GETFL);
  return fdFlags >= 0 && flFlags >= 0 && fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) == 0 &&
         fcntl(fd, F_SETFL, flFlags | O_NONBLOCK) == 0;
}

std::string PeerText(const sockaddr_in& address) {
  char host[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace

BbsServer::BbsServer(const Options& options) : context_{options, {}} {
  context_.prepared.assign(static_cast<std::size_t>(options.nodes) + 1, false);
}

BbsServer::~BbsServer() {
  sessions_.clear();
  for (int fd : {listener_, childPipe_[0], childPipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

int BbsServer::Run() {
  // Listen on the loopback address only.
  if (!Listen()) return 1;
  // Hear of every door's end through a pipe; never die of a closed socket.
  if (!CatchChildEnds()) return 1;
  // Serve until the last allowed caller has gone.
  while (listener_ >= 0 || !sessions_.empty()) {
    if (!ServeOnce()) return 1;
  }
  LogLine("connection limit reached, every visit over: closing");
  return 0;
}

bool BbsServer::Listen() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(context_.options.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool listening =
      listener_ >= 0 && SetNonBlockingCloseOnExec(listener_) &&
      setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener_, 16) == 0 &&
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (!listening) {
    LogLine("cannot listen on 127.0.0.1:" + std::to_string(context_.options.port) + ": " +
            std::strerror(errno));
    return false;
  }
  LogLine("listening on 127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + " with " +
          std::to_string(context_.options.nodes) + " nodes");
  return true;
}

bool BbsServer::CatchChildEnds() {
  if (pipe(childPipe_) != 0 || !SetNonBlockingCloseOnExec(childPipe_[0]) ||
      !SetNonBlockingCloseOnExec(childPipe_[1])) {
    LogLine(std::string("cannot make a pipe: ") + std::strerror(errno));
    return false;
  }
  childPipeWrite = childPipe_[1];
  struct sigaction action {};
  action.sa_handler = OnChildSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

// One pass: sleep until a descriptor is ready or a session's deadline, then
// act on everything that is ready. False when the wait itself fails.
bool BbsServer::ServeOnce() {
  std::vector<pollfd> fds{{childPipe_[0], POLLIN, 0}};
  const bool watchListener = listener_ >= 0 && !acceptPaused_;
  if (watchListener) fds.push_back({listener_, POLLIN, 0});
  for (const auto& session : sessions_) session->Watch(fds);
  if (poll(fds.data(), fds.size(), PollTimeout(SteadyClock::now())) < 0 && errno != EINTR) {
    LogLine(std::string("poll failed: ") + std::strerror(errno));
    return false;
  }
  const Moment now = SteadyClock::now();
  if (fds[0].revents & POLLIN) ReapDoors();
  const std::size_t watched = sessions_.size();
  if (watchListener && (fds[1].revents & POLLIN)) Accept(now);
  for (std::size_t i = 0; i < sessions_.size(); ++i) {
    // A session accepted in this pass has no slots yet; Handle sends its greeting.
    if (i >= watched) sessions_[i]->Watch(fds);
    sessions_[i]->Handle(fds, now);
  }
  const auto finished = std::remove_if(sessions_.begin(), sessions_.end(),
                                       [](const auto& session) { return session->Finished(); });
  if (finished != sessions_.end()) acceptPaused_ = false;
  sessions_.erase(finished, sessions_.end());
  return true;
}

void BbsServer::Accept(Moment now) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const int fd = accept(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  if (fd < 0) {
    acceptPaused_ = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
    return;
  }
  const int on = 1;
  if (!SetNonBlockingCloseOnExec(fd)) {
    close(fd);
    return;
  }
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const int node = FreeNode();
  const std::string peer = PeerText(address);
  LogLine(node == 0 ? "all nodes busy: turned away " + peer
                    : "node " + std::to_string(node) + ": call from " + peer);
  sessions_.push_back(std::make_unique<Session>(context_, fd, peer, node, now));
  const int limit = context_.options.maxConnections;
  if (limit > 0 && ++connections_ >= limit) {
    close(listener_);
    listener_ = -1;
  }
}

void BbsServer::ReapDoors() {
  char drained[64];
  while (read(childPipe_[0], drained, sizeof drained) > 0) {
  }
  int status = 0;
  pid_t pid = 0;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    for (const auto& session : sessions_) {
      if (session->DoorPid() == pid) session->DoorExited(status);
    }
  }
}

// The lowest node no session holds; 0 when all are busy.
int BbsServer::FreeNode() const {
  for (int node = 1; node <= context_.options.nodes; ++node) {
    const bool busy = std::any_of(sessions_.begin(), sessions_.end(),
                                  [node](const auto& session) { return session->Node() == node; });
    if (!busy) return node;
  }
  return 0;
}

// Milliseconds until the nearest deadline, rounded up; -1 (no limit) when no
// session has one.
int BbsServer::PollTimeout(Moment now) const {
  std::optional<Moment> nearest;
  for (const auto& session : sessions_) {
    const std::optional<Moment> deadline = session->Deadline();
    if (deadline && (!nearest || *deadline < *nearest)) nearest = deadline;
  }
  if (!nearest) return -1;
  if (*nearest <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*nearest - now).count();
  return static_cast<int>(std::min<long long>(wait, 60'000));
}

}  // namespace bbs
