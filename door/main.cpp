// NATTER: the door, started by the BBS for one caller on one node.
#include "door/door.h"
#include "door/startup.h"
#if defined(_WIN32)
#include "platform/windows/windows_host.h"
using NativeHost = platform::windows::WindowsHost;
#else
#include "platform/posix/posix_host.h"
using NativeHost = platform::posix::PosixHost;
#endif

int main(int argc, char** argv) {
  NativeHost native(24);
  Door door(native.host());
  RunDoor(door, JoinArguments(argc, argv));
}
