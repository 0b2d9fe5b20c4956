// SPDX-License-Identifier: MIT
#include "tests/e2e/netshare/gluster_rig.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "tests/e2e/process_tools.h"

namespace netshare {
namespace {

// Builds a GlusterFS volume for one test process: network namespaces joined by a bridge, a
// glusterd with one brick, and two FUSE clients. Make checks what the machine offers, enters
// private mounts, clears leftovers and runs Start; the destructor takes the rig down again. State
// that must outlive a crash sits in the rig's directory: the owner file holds the pid that made
// it, the netns file the namespaces to delete, and the directory's path in a command line marks a
// process as the rig's. Short commands go through Run, long-lived processes through StartChild,
// and waits poll until a deadline.
constexpr const char* kRigPrefix = "natter-gluster-";
constexpr const char* kServerIp = "10.88.0.1";
constexpr const char* kVolume = "natter";
constexpr long kFuseMagic = 0x65735546;
// Each wait has this long to itself: the volume's creation, then each client's mount.
constexpr double kStartSeconds = 60;

// A file that cannot be opened reads as empty, and callers count on it: an absent owner or pid
// file becomes 0 through atol and is passed over.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AppendLine(const std::string& path, const std::string& line) {
  std::ofstream(path, std::ios::app) << line << "\n";
}

std::string Tail(const std::string& text, std::size_t bytes = 3000) {
  return text.size() <= bytes ? text : text.substr(text.size() - bytes);
}

// Runs a command to its end; its output, standard error included.
std::string Run(const std::string& command, int* status = nullptr) {
  return e2e::RunCommand({"/bin/sh", "-c", command + " 2>&1"}, status);
}

// Signal 0 delivers nothing and just asks whether the pid can be signalled. The guard keeps out 0
// and negative numbers, which kill takes as process groups.
bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// A process that a rig under `root` started: its command line names the rig.
bool StartedBy(pid_t pid, const std::string& root) {
  // Pids are reused, so the number in an old pid file may belong to a stranger by now. An exited
  // process has no command line to read and gives false. The root must not be empty, as an empty
  // string is found in any text.
  std::string command = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : command) {
    // The kernel separates the arguments in cmdline with zero bytes.
    if (c == '\0') c = ' ';
  }
  return command.find(root) != std::string::npos;
}

// The pids in the pid files glusterd keeps for the bricks it started.
std::vector<pid_t> BrickPids(const std::string& root) {
  std::vector<pid_t> pids;
  std::error_code ignored;
  // With the error code given, a missing run directory yields no entries instead of an exception.
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root + "/run", ignored)) {
    if (entry.path().extension() != ".pid") continue;
    const pid_t pid = static_cast<pid_t>(std::atol(ReadFile(entry.path()).c_str()));
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

// Bricks are not children of this process, so they are found through their pid files and cannot be
// waited for. The files must still exist when this runs.
void EndBricks(const std::string& root) {
  for (const pid_t pid : BrickPids(root)) {
    if (Alive(pid) && StartedBy(pid, root)) kill(pid, SIGKILL);
  }
}

// Takes the names from the rig's file and not from a GlusterRig, so it also serves rigs whose
// process is gone. A listed namespace that was never made just makes ip fail, and that result is
// not looked at.
void DeleteNamespaces(const std::string& root) {
  std::istringstream names(ReadFile(root + "/netns"));
  for (std::string name; std::getline(names, name);) {
    if (!name.empty()) Run("ip netns del " + name);
  }
}

// What rigs of processes that are gone left behind: bricks (glusterd starts
// them as daemons of their own), namespaces and directories.
void ClearDeadRigs() {
  const std::string temporary = std::filesystem::temp_directory_path().string();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(temporary, ignored)) {
    const std::string root = entry.path().string();
    if (entry.path().filename().string().rfind(kRigPrefix, 0) != 0) continue;
    const pid_t owner = static_cast<pid_t>(std::atol(ReadFile(root + "/owner").c_str()));
    // A rig without a readable owner may be one that another run is making at this moment, so it
    // is left alone, as is one whose owner still runs.
    if (owner <= 0 || Alive(owner)) continue;
    // The tree goes last: the two steps before it read the pid files and the netns file inside it.
    EndBricks(root);
    DeleteNamespaces(root);
    e2e::RemoveTree(root);
  }
}

}  // namespace

pid_t StartChild(const std::vector<std::string>& argv, const std::string& output) {
  const pid_t pid = fork();
  // Only the child goes on from here. A failed fork hands -1 to the caller, which Alive and
  // EndChild take as no process.
  if (pid != 0) return pid;
  // The setting survives execvp, so the program started below is killed when the thread that
  // forked it ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Copies made by dup2 lose the close-on-exec flag, so descriptors 0 to 2 stay open in the new
  // program while the two originals close.
  dup2(null, 0);
  dup2(out, 1);
  dup2(out, 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached when execvp fails. _exit skips the destructors and stream flushes of the test that was
  // forked; 127 is the shell's status for a command not found.
  _exit(127);
}

// Asks with SIGTERM, waits up to 10 seconds, then kills. Setting the pid to -1 makes a second call
// do nothing.
void EndChild(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!e2e::WaitForChild(pid, 10).ended) e2e::KillChild(pid);
  pid = -1;
}

bool IsFuseMount(const std::string& path) {
  struct statfs status {};
  return statfs(path.c_str(), &status) == 0 && status.f_type == kFuseMagic;
}

bool MakePrivateMounts(std::string& whyNot) {
  static bool made = false;
  if (made) return true;
  // The order matters: unshare first, so that the change to private touches the copy of the mounts
  // and not the machine's own. Without the change, mounts inherited as shared would still pass
  // what is mounted here to the outside.
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    whyNot = std::string("a mount namespace could not be made: ") + std::strerror(errno);
    return false;
  }
  made = true;
  return true;
}

bool CanMountFuse(std::string& whyNot) {
  if (geteuid() != 0) {
    whyNot = "FUSE mounts and network namespaces need root here";
    return false;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    whyNot = "there is no /dev/fuse";
    return false;
  }
  return true;
}

std::unique_ptr<GlusterRig> GlusterRig::Make(std::string& whyNot) {
  if (!CanMountFuse(whyNot)) return nullptr;
  // The chain stops at the first missing program, so nsenter's path is printed only when the three
  // before it were found.
  if (Run("command -v glusterd && command -v glusterfs && command -v gluster && command -v nsenter")
          .find("nsenter") == std::string::npos) {
    whyNot = "glusterfs-server, glusterfs-client or nsenter is not installed";
    return nullptr;
  }
  if (!MakePrivateMounts(whyNot)) return nullptr;
  ClearDeadRigs();
  std::unique_ptr<GlusterRig> rig(new GlusterRig);
  if (!rig->Start(whyNot)) {
    // The logs are read now because returning destroys the rig and its directory with them.
    whyNot += "\n" + rig->Logs();
    return nullptr;
  }
  return rig;
}

bool GlusterRig::Start(std::string& whyNot) {
  static int made = 0;
  // Linux allows 15 characters in an interface name. Pid 4194304 with its third rig gives
  // nh41943042a0, which is 12. The last digit repeats after ten rigs, so no more than ten of one
  // process may live at once.
  id_ = std::to_string(getpid()) + std::to_string(made++ % 10);
  root_ = e2e::MakeTempDirectory(kRigPrefix);
  // Written before anything else is made, since ClearDeadRigs passes over a directory without an
  // owner.
  std::ofstream(root_ + "/owner") << getpid() << "\n";
  for (const char* dir : {"lib", "run", "log", "brick", "mnt-a", "mnt-b"}) {
    std::filesystem::create_directories(root_ + "/" + dir);
  }
  serverNetns_ = "nsh" + id_ + "s";
  a_ = {"a", "nsh" + id_ + "a", "nh" + id_ + "a0", root_ + "/mnt-a", -1};
  b_ = {"b", "nsh" + id_ + "b", "nh" + id_ + "b0", root_ + "/mnt-b", -1};
  // The names are recorded before the namespaces exist, so a crash halfway leaves none that the
  // file does not list.
  for (const std::string& name : {serverNetns_, a_.netns, b_.netns}) {
    AppendLine(root_ + "/netns", name);
  }

  // The server's namespace with a bridge, and each client's linked to it.
  int status = 0;
  std::string out = Run("ip netns add " + serverNetns_ + " && ip -n " + serverNetns_ +
                            " link add br0 type bridge && ip -n " + serverNetns_ +
                            " addr add " + kServerIp + "/24 dev br0 && ip -n " + serverNetns_ +
                            " link set br0 up && ip -n " + serverNetns_ + " link set lo up",
                        &status);
  if (status != 0) {
    whyNot = "the server's network namespace could not be made: " + out;
    return false;
  }
  int host = 2;
  for (Client* client : {&a_, &b_}) {
    const std::string peer = "nh" + id_ + client->name + "1";
    out = Run("ip netns add " + client->netns + " && ip link add " + client->link + " netns " +
                  client->netns + " type veth peer name " + peer + " netns " + serverNetns_ +
                  " && ip -n " + serverNetns_ + " link set " + peer + " master br0 up && ip -n " +
                  client->netns + " addr add 10.88.0." + std::to_string(host++) + "/24 dev " +
                  client->link + " && ip -n " + client->netns + " link set " + client->link +
                  " up && ip -n " + client->netns + " link set lo up",
              &status);
    if (status != 0) {
      whyNot = "a client's network namespace could not be made: " + out;
      return false;
    }
  }

  // glusterd, its state in the rig; the paths it does not let us choose
  // (its bricks' sockets, its logs) are the rig's through private mounts.
  for (const auto& [from, onto] : {std::pair{"/run", "/var/run/gluster"},
                                   std::pair{"/log", "/var/log/glusterfs"}}) {
    std::filesystem::create_directories(onto);
    // These mounts must be in place before glusterd starts, as it takes over the mounts of this
    // process at that point.
    if (mount((root_ + from).c_str(), onto, nullptr, MS_BIND, nullptr) != 0) {
      whyNot = std::string("could not mount over ") + onto + ": " + std::strerror(errno);
      return false;
    }
  }
  std::ofstream(root_ + "/glusterd.vol")
      << "volume management\n"
         "    type mgmt/glusterd\n"
         "    option working-directory " << root_ << "/lib\n"
         "    option run-directory " << root_ << "/run\n"
         "    option glusterd-sockfile " << root_ << "/glusterd.socket\n"
         "    option transport-type socket\n"
         "    option transport.socket.listen-port 24007\n"
         "    option ping-timeout 0\n"
         "    option event-threads 1\n"
         "end-volume\n";
  // With -N glusterd stays in the foreground, and ip netns exec turns into the command it runs, so
  // the pid kept here is glusterd's own.
  glusterd_ = StartChild({"ip", "netns", "exec", serverNetns_, "glusterd", "-N", "-f",
                          root_ + "/glusterd.vol", "--log-file=" + root_ + "/log/glusterd.log"},
                         root_ + "/glusterd.out");

  // One brick, quick-read off as the guide says; created once glusterd answers.
  const std::string cli = "gluster --mode=script --glusterd-sock=" + root_ +
                          "/glusterd.socket --log-file=" + root_ + "/log/cli.log ";
  const e2e::Deadline deadline(kStartSeconds);
  do {
    // Creation doubles as the test that glusterd answers: it is tried at least once, then again
    // every 100 ms until it works, time is up or glusterd is gone. The command runs outside the
    // server's namespace and gets through because the Unix socket is a file, which network
    // namespaces do not separate.
    out = Run(cli + "volume create " + kVolume + " " + kServerIp + ":" + root_ + "/brick force",
              &status);
    if (status == 0) break;
    usleep(100000);
  } while (!deadline.Passed() && Alive(glusterd_));
  if (status != 0) {
    whyNot = "the volume could not be made: " + out;
    return false;
  }
  out = Run(cli + "volume set " + kVolume + " performance.quick-read off && " + cli +
                "volume start " + kVolume,
            &status);
  if (status != 0) {
    whyNot = "the volume could not be started: " + out;
    return false;
  }
  return Mount(a_, whyNot) && Mount(b_, whyNot);
}

bool GlusterRig::Mount(Client& client, std::string& whyNot) {
  // nsenter changes the network namespace alone. ip netns exec would also give the client a mount
  // namespace of its own, and its FUSE mount would not appear in this process.
  client.process =
      StartChild({"nsenter", "--net=/run/netns/" + client.netns, "glusterfs", "-N",
                  std::string("--volfile-server=") + kServerIp,
                  std::string("--volfile-id=") + kVolume,
                  "--log-file=" + root_ + "/log/client-" + client.name + ".log", client.mount},
                 root_ + "/client-" + client.name + ".out");
  const e2e::Deadline deadline(kStartSeconds);
  while (!IsFuseMount(client.mount)) {
    if (deadline.Passed() || !Alive(client.process)) {
      whyNot = "client " + client.name + " did not mount the volume";
      return false;
    }
    usleep(20000);
  }
  return true;
}

// The lazy unmount works even when files are open or the client was killed. An empty mount path
// means Start never reached the clients.
void GlusterRig::Unmount(Client& client) {
  if (!client.mount.empty()) umount2(client.mount.c_str(), MNT_DETACH);
  EndChild(client.process);
}

// Only the link goes down; the client's process and mount stay, as on a machine that lost its
// network.
void GlusterRig::CutOff(Client& client) { Run("ip -n " + client.netns + " link set " + client.link + " down"); }

void GlusterRig::Reconnect(Client& client) { Run("ip -n " + client.netns + " link set " + client.link + " up"); }

// SIGKILL leaves the client no chance to send what it still holds. The dead mount stays in place
// until Unmount detaches it.
void GlusterRig::Kill(Client& client) {
  if (client.process <= 0) return;
  kill(client.process, SIGKILL);
  e2e::WaitForChild(client.process, 10);
  client.process = -1;
}

std::string GlusterRig::ServerFile(const std::string& name) const {
  return ReadFile(root_ + "/brick/" + name);
}

std::string GlusterRig::Logs() const {
  if (root_.empty()) return {};
  std::string logs;
  for (const char* log : {"/glusterd.out", "/log/glusterd.log", "/log/client-a.log",
                          "/log/client-b.log"}) {
    // Missing or empty logs are left out, so this can be called however far Start came.
    const std::string text = ReadFile(root_ + log);
    if (!text.empty()) logs += std::string("--- ") + log + "\n" + Tail(text);
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/log/bricks", ignored)) {
    logs += "--- brick " + entry.path().filename().string() + "\n" + Tail(ReadFile(entry.path()));
  }
  return logs;
}

GlusterRig::~GlusterRig() {
  Unmount(a_);
  Unmount(b_);
  // Must come before the tree is removed, because the bricks are found through pid files in it.
  if (!root_.empty()) EndBricks(root_);
  EndChild(glusterd_);
  for (const char* onto : {"/var/run/gluster", "/var/log/glusterfs"}) umount2(onto, MNT_DETACH);
  if (root_.empty()) return;
  DeleteNamespaces(root_);
  e2e::RemoveTree(root_);
}

}  // namespace netshare
