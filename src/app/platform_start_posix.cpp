// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: the display comes from the environment; the fonts from Fontconfig.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <thread>

#include "app/platform_start.h"

namespace {

// Reading the system's font rules and font lists takes about a quarter of
// the start-up's work, and the first text laid out waits for it. A thread
// of its own reads them while the toolkit connects to the display; the
// library keeps what it read, so the toolkit's own call finds it ready.
// Never destroyed: a toolkit that ends the process while connecting must
// not meet a thread object that still runs.
std::thread& FontConfigReader() {
  static auto* reader = new std::thread;
  return *reader;
}

}  // namespace

bool HasDisplay(const char** advice) {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  *advice =
      "daxo-eval: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
      "Run it under a virtual X server:   xvfb-run -a ./build/src/app/daxo-eval\n"
      "(Debian package xvfb), or without any window system:\n"
      "                                   QT_QPA_PLATFORM=offscreen ./build/src/app/daxo-eval\n";
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int& StartPlatformSetUp(int& argc) {
  FontConfigReader() = std::thread([] { FcInit(); });
  return argc;
}

void FinishPlatformSetUp() { FontConfigReader().join(); }
