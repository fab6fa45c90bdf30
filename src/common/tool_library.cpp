// SPDX-License-Identifier: GPL-3.0-or-later
// The tool libraries, each loaded once, on either platform.
#include "common/tool_library.h"

#include <map>
#include <mutex>

#include "common/tool_library_platform.h"

void* ToolLibrarySymbol(const std::string& name, const char* symbol, std::string* why) {
  static std::mutex mutex;
  // Never unloaded: their code may be in use.
  static std::map<std::string, LoadedToolLibrary> libraries;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = libraries.find(name);
  if (found == libraries.end()) found = libraries.emplace(name, LoadToolLibrary(name)).first;
  const LoadedToolLibrary& library = found->second;
  if (!library.handle) {
    *why = library.why;
    return nullptr;
  }
  return ToolLibraryAddress(library.handle, name, symbol, why);
}
