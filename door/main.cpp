// NATTER: the door, started by the BBS for one caller on one node.
#include "door/door.h"
#include "door/startup.h"
#include "platform/posix/posix_host.h"

int main(int argc, char** argv) {
  platform::posix::PosixHost posix(24);
  Door door(posix.host());
  RunDoor(door, JoinArguments(argc, argv));
}
