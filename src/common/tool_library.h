// Parts of the program kept in libraries of their own and loaded when first
// needed: the charts (Qt Charts and the OpenGL libraries it brings) and a
// port's USB details (Qt Serial Port and the system's device database). A
// start then loads only what the main window needs.
//
// A library is looked for where the program is installed
// (<prefix>/lib/.../daxo-eval beside <prefix>/bin), then in the build tree
// it was built in. It is loaded once and stays loaded. Main thread or any
// thread: loading is serialised.
#pragma once

#include <string>

// The address of `symbol` in the tool library `name` ("daxo_charts"), or
// null with `*why` saying what failed ("libdaxo_charts.so was not found
// in /usr/lib/daxo-eval or ...", or the loader's own message).
void* ToolLibrarySymbol(const std::string& name, const char* symbol, std::string* why);
