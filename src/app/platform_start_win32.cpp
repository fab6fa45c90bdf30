// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: a desktop is always there, and the toolkit's windows platform
// reads the system's fonts itself when it first needs them. What the set-up
// does: keep the current folder out of the search for libraries, so that a
// DLL planted where the program is started from is never loaded.
#include <windows.h>

#include "app/platform_start.h"

bool HasDisplay(const char** advice) {
  *advice = "";
  return true;
}

int& StartPlatformSetUp(int& argc) {
  ::SetDllDirectoryW(L"");
  return argc;
}

void FinishPlatformSetUp() {}
