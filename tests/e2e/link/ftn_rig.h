// SPDX-License-Identifier: MIT
// Two BBS systems joined by the real FTN parts: each in its own network
// namespace (a veth pair between them and nothing else), each with a door
// directory and NATLINK.CFG, a crashmail configuration with the JAM areas
// NATTERBOARD, BAD and NETMAIL and the other system as a linked node with a
// packet password, and a binkd answering with a session password.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/screen_grid.h"

namespace ftn {

struct System {
  std::string name;     // "A"
  std::string address;  // "21:1/100"
  std::string ip;
  std::string netns;
  std::string root;     // the system's spool: packets, inbound, outbound, message bases
  e2e::NodeDir door;    // the door directory, node 0
  pid_t mailer = -1;    // the answering binkd

  std::string Spool(const std::string& file) const { return root + "/" + file; }
  std::string Wall() const { return door.Read("CONVERS.TXT"); }
};

class Rig {
 public:
  // Empty when namespaces cannot be made here (the reason in `whyNot`).
  // `asUsers` sets each system up as the guide does: binkd as the user
  // `ftn` (uid and gid kFtnId), the tosser, natterlink and the door's
  // directory as the BBS's user (kBbsId, in the group ftn), the spool the
  // group's with set-group-ID directories, and the scripts under umask 002.
  static std::unique_ptr<Rig> Make(std::string& whyNot, bool asUsers = false);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  System& a() { return *a_; }
  System& b() { return *b_; }

  // A real door visit: `name` chooses `key` and types `line`.
  void Post(System& s, const std::string& name, char key, const std::string& line);
  // A real door visit that only looks: the wall as the caller saw it.
  e2e::ScreenGrid Look(System& s);

  // natterlink with `command` in the door directory; its output and status.
  std::string Link(System& s, const std::string& command, int* status = nullptr);
  // crashmail tossing the packets natterlink wrote, without security checks.
  std::string TossPackets(System& s);
  // crashmail tossing the mailer's inbound, with the packet passwords.
  std::string TossInbound(System& s);
  // A one-shot poll of the other system from `s`'s namespace.
  std::string Poll(System& s, System& other);
  // The answering mailer of `s`, started (waiting until it listens) or stopped.
  void StartMailer(System& s);
  void StopMailer(System& s);

  // export, toss, poll, toss, import: one entry's way from `from` to `to`.
  void Carry(System& from, System& to);

 private:
  Rig() = default;
  void Configure(System& s, const System& other);

  // The commands' prefixes: as the BBS's user, as the mailer's.
  std::string AsBbs(const std::string& command) const;
  std::string AsMailer() const;

  std::unique_ptr<System> a_;
  std::unique_ptr<System> b_;
  bool namespaces_ = false;
  bool asUsers_ = false;
  std::string program_;  // natterlink
  std::string veth_;
};

// The users of a rig made `asUsers`: ids no account has here.
inline constexpr int kFtnId = 64990;
inline constexpr int kBbsId = 64991;

// Runs `command` through /bin/sh; standard output and error together.
std::string Shell(const std::string& command, int* status = nullptr);

}  // namespace ftn
