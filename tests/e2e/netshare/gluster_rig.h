// SPDX-License-Identifier: MIT
// One GlusterFS volume shared by two client machines: a server in a network
// namespace of its own (glusterd and one brick), two clients each in theirs,
// joined by a bridge in the server's namespace, and each client's FUSE mount
// of the volume. Every rig has its own directory, namespace names and, for
// glusterd's fixed paths, private mounts, so that rigs of several runs at
// once never meet; the rig's processes end by their ids and its mounts and
// namespaces go with it on every way out, and a later rig clears what a
// crashed one left.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace netshare {

// Puts this process in a mount namespace of its own, its mounts private, so
// that what it mounts is seen by it and its children only and vanishes with
// them however the test ends; false, with the reason, when it cannot.
bool MakePrivateMounts(std::string& whyNot);

// True when this process may mount FUSE file systems (it is root and there
// is a /dev/fuse); false, with the reason, when it may not.
bool CanMountFuse(std::string& whyNot);

// Starts `argv` as a child that dies with the test, its output appended to
// the file `output`.
pid_t StartChild(const std::vector<std::string>& argv, const std::string& output);
// Ends a child StartChild started, by its id, and forgets it.
void EndChild(pid_t& pid);
// True when a FUSE file system is mounted at `path`.
bool IsFuseMount(const std::string& path);

struct Client {
  std::string name;    // "a"
  std::string netns;
  std::string link;    // its end of the veth pair, in its namespace
  std::string mount;   // where its FUSE mount of the volume is
  pid_t process = -1;  // the FUSE client (glusterfs in the foreground)
};

class GlusterRig {
 public:
  // Empty when the rig cannot be made here, with the reason in `whyNot`.
  static std::unique_ptr<GlusterRig> Make(std::string& whyNot);
  ~GlusterRig();
  GlusterRig(const GlusterRig&) = delete;
  GlusterRig& operator=(const GlusterRig&) = delete;

  Client& a() { return a_; }
  Client& b() { return b_; }
  const std::string& Root() const { return root_; }

  // The client's link to the server taken down or brought back.
  void CutOff(Client& client);
  void Reconnect(Client& client);
  // The client's FUSE process killed, as a machine that crashed.
  void Kill(Client& client);
  // A file of the volume as the brick holds it, past every client's cache.
  std::string ServerFile(const std::string& name) const;
  // What the rig's logs say, for a failure's message.
  std::string Logs() const;

 private:
  GlusterRig() = default;
  bool Start(std::string& whyNot);
  bool Mount(Client& client, std::string& whyNot);
  void Unmount(Client& client);

  std::string id_;
  std::string root_;
  std::string serverNetns_;
  pid_t glusterd_ = -1;
  Client a_;
  Client b_;
};

}  // namespace netshare
