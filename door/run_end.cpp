#include "door/run_end.h"

#include <cmath>
#include <cstdlib>
#include <string>

void OpenCallerPort(Door& door) {
  DoorState& s = door.state;
  // 1. Open the port with the node's settings; port 0 opens nothing.
  if (door.options.utf8) door.port.SpeakUtf8();
  std::string deviceError;
  door.port.OpenPort(s.comPort, s.portIrq, s.dataBits, s.parity, s.stopBits, s.portSpeed,
                     s.flowControl, s.useFossil, deviceError);

  // The sysop's terminal is standard output unless the caller is on the BBS's
  // connection there: only then does the local side stay dark.
  if (!door.port.OnConnection()) {
    door.host.console.StartDisplay();
    door.host.keyboard.Start();
  }
  if (!deviceError.empty()) door.host.console.PrintLine(deviceError);

  // 2. A FOSSIL connection that was asked for must have answered.
  if (s.comPort > 0 && s.useFossil == 1 && s.portIrq != serial::kFossilSignature) {
    StopWithMessage(door, " SYSOP: Fossil was not initialized correctly.");
  }
}

[[noreturn]] void EndRun(Door& door) {
  // 1. Release the port when the caller is remote and the node asks for it.
  if (door.state.remotePort > 0 && door.state.releaseOnExit > 0) door.port.ClosePort();
  // 2. End with exit status 0.
  door.host.console.Present();
  door.host.process.Exit(0);
  std::abort();  // Exit does not return
}

[[noreturn]] void StopWithMessage(Door& door, std::string_view line, int status) {
  platform::Console& console = door.host.console;
  console.PrintLine(line);
  if (!console.Displayed()) door.host.process.ReportLine(line);
  console.Present();
  door.host.process.Exit(status);
  std::abort();  // Exit does not return
}

[[noreturn]] void StopOnFileError(Door& door, platform::FileError error) {
  if (door.state.remotePort > 0 && door.state.releaseOnExit > 0) door.port.ClosePort();
  StopWithMessage(door, platform::Describe(error), 1);
}

IdleClock StartIdleClock(Door& door) {
  return IdleClock{std::nearbyint(door.host.clock.Monotonic())};
}

double IdleElapsed(Door& door, const IdleClock& clock) {
  return std::fabs(door.host.clock.Monotonic() - clock.start);
}

void WaitForInput(Door& door, double seconds) {
  if (door.host.waiter.StopRequested()) EndRun(door);
  door.host.console.Present();
  door.host.waiter.WaitForInput(seconds);
  if (door.host.waiter.StopRequested()) EndRun(door);
}
