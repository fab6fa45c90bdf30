// SPDX-License-Identifier: GPL-3.0-or-later
// What tool_library.cpp asks of the platform (tool_library_posix.cpp,
// tool_library_win32.cpp): to find and load a tool library, and to look up
// an address in one it loaded. Not for use elsewhere.
#pragma once

#include <string>

struct LoadedToolLibrary {
  void* handle = nullptr;  // null: not loaded, and `why` says why
  std::string why;
};

// Finds and loads the tool library `name` ("daxo_charts").
LoadedToolLibrary LoadToolLibrary(const std::string& name);
// The address of `symbol` in a loaded library, or null with `*why` set.
void* ToolLibraryAddress(void* handle, const std::string& name, const char* symbol,
                         std::string* why);
