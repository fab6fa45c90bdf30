// SPDX-License-Identifier: GPL-3.0-or-later
// Parts of the program kept in libraries of their own and loaded when first
// needed: the charts (Qt Charts and the OpenGL libraries it brings) and a
// port's USB details (Qt Serial Port and the system's device database). A
// start then loads only what the main window needs.
//
// A library is looked for where the program is installed
// (<prefix>/lib/.../daxo-eval beside <prefix>/bin) and, only for a program
// that runs in the build tree it was built in, in that tree; on Windows only
// in the program's own folder (daxo_charts.dll beside daxo-eval.exe), by
// its full path. A library of another user's (not root's, not ours), one
// that others may write, or one shorter than its ELF headers say is refused
// without being loaded. It is loaded once and stays loaded. Main thread or
// any thread: loading is serialised.
#pragma once

#include <string>

// Marks the entry of a tool library, which the program looks up by name.
#ifdef _WIN32
#define DAXO_TOOL_ENTRY extern "C" __declspec(dllexport)
#else
#define DAXO_TOOL_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// The address of `symbol` in the tool library `name` ("daxo_charts"), or
// null with `*why` saying what failed ("libdaxo_charts.so was not found
// in /usr/lib/daxo-eval or ...", or the loader's own message).
void* ToolLibrarySymbol(const std::string& name, const char* symbol, std::string* why);
