// SPDX-License-Identifier: MIT
#include "platform/windows/windows_host.h"

#include "platform/windows/console_control.h"
#include "platform/windows/handle_registry.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_files.h"
#include "platform/windows/windows_lines.h"
#include "platform/windows/windows_process.h"
#include "platform/windows/windows_stdio_line.h"
#include "platform/windows/windows_waiter.h"

namespace platform::windows {

namespace {

// Run by the crash filter: both consoles back as they were.
void RestoreEverythingNow() {
  RescueConsoleNow();
  RestoreStdioConsole();
}

}  // namespace

// Declared in the order they depend on each other, so that they are taken
// down in the reverse order: the process end first, the registry last.
struct WindowsHost::Parts {
  HandleRegistry registry;
  WindowsClock clock;
  WindowsDisplay display;
  Console console{display};
  WindowsKeyboard keyboard;
  WindowsWaiter waiter{registry, keyboard};
  WindowsFileSystem files;
  WindowsLines lines{registry};
  WindowsProcess process{registry, console, display, keyboard};
  Host host{console, keyboard, clock, waiter, files, lines, process};
};

WindowsHost::WindowsHost(int textArea) : parts_(std::make_unique<Parts>()) {
  parts_->console.SetTextArea(textArea);
  InstallControlHandler();
  SetEmergencyRestore(RestoreEverythingNow);
}

// A program that ends by returning from main leaves the console as Exit
// would; the caller's line is put back as its parts are destroyed.
WindowsHost::~WindowsHost() {
  parts_->process.RestoreConsole();
  SetEmergencyRestore(nullptr);
}

Host& WindowsHost::host() {
  return parts_->host;
}

}  // namespace platform::windows

namespace platform {

std::unique_ptr<HostBinding> MakeHost(const HostOptions& options) {
  return std::make_unique<windows::WindowsHost>(options.textArea);
}

}  // namespace platform
