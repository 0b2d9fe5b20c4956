// SPDX-License-Identifier: MIT
// A Windows BBS in small, as Windows BBS packages start a socket door:
//   natter_test_bbs PORTFILE DROPFILE DOOR NODE
// listens on 127.0.0.1 (the port goes to PORTFILE once it listens), accepts
// one caller, writes DROPFILE as a DOOR32.SYS that names the accepted socket,
// makes that socket inheritable and starts "DOOR NODE" in the current
// directory with handle inheritance, on this program's console. When the
// door ends, the BBS still has the caller: it says so on its own copy of the
// socket, closes it and ends with the door's exit status.
//   natter_test_bbs --com N DROPFILE DOOR NODE
// does the same for a caller on COM port N: the port opened (overlapped, as
// a BBS that reads and writes at once opens it) with an inheritable handle,
// DOOR32.SYS with comm type 1 and that handle.
//   natter_test_bbs --run PROGRAM ARGUMENTS...
// starts PROGRAM on this program's console, as a sysop starts it there, and
// ends with its exit status.
// Before any of these, --status FILE writes the exit status of the door or
// program to FILE (in decimal) once it has ended: the status as Windows
// reports it to the BBS. Under Wine a program's own Unix process may still
// die after that (the server ends a process that lingers once its last
// thread is gone), so a test reads its status there.
// clang-format off: winsock2.h must come before windows.h.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kBackAtBbs[] = "\r\nBack at the BBS.\r\n";

// The sysop's Ctrl-C and Ctrl-Break at the console are the door's to act on;
// the BBS itself stays (a handler is not inherited, an ignore flag would be).
BOOL WINAPI KeepRunning(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

int Fail(const char* what) {
  std::fprintf(stderr, "natter_test_bbs: %s failed (%lu, %d)\n", what, GetLastError(),
               WSAGetLastError());
  return 90;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The port, written beside PORTFILE and moved into place, so that the other
// side never reads half of it.
bool PublishPort(const std::string& path, unsigned port) {
  const std::string partial = path + ".part";
  return WriteWhole(partial, std::to_string(port) + "\n") &&
         MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// DOOR32.SYS: telnet, the socket, the speed, the BBS, the user record, the
// real name, the alias, the level, minutes left, ANSI, the node ("N1" gives 1).
std::string Door32(const char* commType, unsigned long long handle, const std::string& node) {
  const bool lettered = !node.empty() && (node[0] == 'N' || node[0] == 'n');
  const std::string lines[] = {commType,
                               std::to_string(handle),
                               "38400",
                               "Test BBS",
                               "12",
                               "Ann Lee",
                               "Ann Lee",
                               "100",
                               "45",
                               "1",
                               lettered ? node.substr(1) : node};
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Starts `program` with `arguments` (each quoted) and the BBS's inheritable
// handles, and waits for it; its exit status, or -1 when it could not be
// started.
long RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::string commandLine = "\"" + program + "\"";
  for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(status);
}

long RunDoor(const std::string& door, const std::string& node) { return RunProgram(door, {node}); }

// The door's or program's exit status, written to `statusFile` (beside it,
// then moved into place) when one was asked for; the BBS's own status.
int Ended(const std::string& statusFile, long status) {
  if (!statusFile.empty()) {
    const std::string partial = statusFile + ".part";
    if (WriteWhole(partial, std::to_string(status) + "\n")) {
      MoveFileExA(partial.c_str(), statusFile.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  return static_cast<int>(status);
}

// The caller on a COM port: the BBS keeps the port open across the door and
// still has the caller afterwards.
int ServeComCaller(const std::string& port, const std::string& dropFile, const std::string& door,
                   const std::string& node, const std::string& statusFile) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const std::string name = "\\\\.\\COM" + port;
  HANDLE line = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherited,
                            OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (line == INVALID_HANDLE_VALUE) return Fail("opening the COM port");
  const auto handle = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(line));
  if (!WriteWhole(dropFile, Door32("1", handle, node))) return Fail("writing DOOR32.SYS");
  const long status = RunDoor(door, node);
  if (status < 0) return Fail("starting the door");
  OVERLAPPED write{};
  write.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD written = 0;
  if (WriteFile(line, kBackAtBbs, sizeof kBackAtBbs - 1, nullptr, &write) ||
      GetLastError() == ERROR_IO_PENDING) {
    GetOverlappedResult(line, &write, &written, TRUE);
  }
  CloseHandle(write.hEvent);
  CloseHandle(line);
  return Ended(statusFile, status);
}

}  // namespace

int main(int argc, char** argv) {
  std::string statusFile;
  if (argc >= 3 && std::string(argv[1]) == "--status") {
    statusFile = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc >= 3 && std::string(argv[1]) == "--run") {
    SetConsoleCtrlHandler(KeepRunning, TRUE);
    const long status = RunProgram(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (status < 0) return Fail("starting the program");
    return Ended(statusFile, status);
  }
  if (argc == 6 && std::string(argv[1]) == "--com") {
    SetConsoleCtrlHandler(KeepRunning, TRUE);
    return ServeComCaller(argv[2], argv[3], argv[4], argv[5], statusFile);
  }
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: natter_test_bbs [--status FILE] PORTFILE DROPFILE DOOR NODE\n"
                 "       natter_test_bbs [--status FILE] --com N DROPFILE DOOR NODE\n"
                 "       natter_test_bbs [--status FILE] --run PROGRAM ARGUMENTS...\n");
    return 2;
  }
  const std::string portFile = argv[1], dropFile = argv[2], door = argv[3], node = argv[4];
  SetConsoleCtrlHandler(KeepRunning, TRUE);
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return Fail("WSAStartup");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return Fail("listen");
  }
  if (!PublishPort(portFile, ntohs(address.sin_port))) return Fail("writing the port");
  const SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return Fail("accept");
  closesocket(listener);

  if (!WriteWhole(dropFile, Door32("2", static_cast<unsigned long long>(caller), node))) {
    return Fail("writing DOOR32.SYS");
  }
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                            HANDLE_FLAG_INHERIT)) {
    return Fail("making the socket inheritable");
  }
  const long status = RunDoor(door, node);
  if (status < 0) return Fail("starting the door");

  send(caller, kBackAtBbs, static_cast<int>(sizeof kBackAtBbs - 1), 0);
  closesocket(caller);
  WSACleanup();
  return Ended(statusFile, status);
}
