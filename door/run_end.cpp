#include "door/run_end.h"

#include "common/text.h"

[[noreturn]] void StopWithMessage(Door& door, std::string_view message, int status) {
  platform::Console& console = door.host.console;
  const Text line = MaskControls(message);
  console.PrintLine(line);
  if (!console.Displayed()) door.host.process.ReportLine(line);
  console.Present();
  door.host.process.Exit(status);
}

[[noreturn]] void StopOnFileError(Door& door, platform::FileError error) {
  if (door.state.remotePort > 0 && door.state.releaseOnExit > 0) door.port.ClosePort();
  door.state.visitEnd = "file error: " + Text(platform::Describe(error));
  WriteVisitLog(door);
  StopWithMessage(door, platform::Describe(error), 1);
}
