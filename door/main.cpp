// NATTER: the door, started by the BBS for one caller on one node.
#include "door/door.h"
#include "door/startup.h"
#include "platform/make_host.h"

int main(int argc, char** argv) {
  const auto binding = platform::MakeHost({.textArea = 24});
  Door door(binding->host());
  RunDoor(door, JoinArguments(argc, argv));
}
