// SPDX-License-Identifier: MIT
// A Windows BBS in small, as Windows BBS packages start a socket door:
//   natter_test_bbs PORTFILE DROPFILE DOOR NODE
// listens on 127.0.0.1 (the port goes to PORTFILE once it listens), accepts
// one caller, writes DROPFILE as a DOOR32.SYS that names the accepted socket,
// makes that socket inheritable and starts "DOOR NODE" in the current
// directory with handle inheritance, on this program's console. When the
// door ends, the BBS still has the caller: it says so on its own copy of the
// socket, closes it and ends with the door's exit status.
// clang-format off: winsock2.h must come before windows.h.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <cstdio>
#include <string>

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
std::string Door32(SOCKET caller, const std::string& node) {
  const bool lettered = !node.empty() && (node[0] == 'N' || node[0] == 'n');
  const std::string lines[] = {"2",
                               std::to_string(static_cast<unsigned long long>(caller)),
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: natter_test_bbs PORTFILE DROPFILE DOOR NODE\n");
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

  if (!WriteWhole(dropFile, Door32(caller, node))) return Fail("writing DOOR32.SYS");
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                            HANDLE_FLAG_INHERIT)) {
    return Fail("making the socket inheritable");
  }
  std::string commandLine = "\"" + door + "\" " + node;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(door.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return Fail("starting the door");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  send(caller, kBackAtBbs, static_cast<int>(sizeof kBackAtBbs - 1), 0);
  closesocket(caller);
  WSACleanup();
  return static_cast<int>(status);
}
