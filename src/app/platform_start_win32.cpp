// Windows: a desktop is always there, and the toolkit's windows platform
// reads the system's fonts itself when it first needs them.
#include "app/platform_start.h"

bool HasDisplay(const char** advice) {
  *advice = "";
  return true;
}

int& StartFontSetUp(int& argc) { return argc; }

void FinishFontSetUp() {}
