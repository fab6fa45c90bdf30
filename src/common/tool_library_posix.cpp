#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "common/tool_library.h"

namespace {

// The folder of the running executable.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

// `folder` without its "..", where it exists.
std::string Resolved(const std::string& folder) {
  char resolved[PATH_MAX];
  return ::realpath(folder.c_str(), resolved) ? resolved : folder;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Loaded {
  void* handle = nullptr;
  std::string why;
};

Loaded Load(const std::string& name) {
  const std::string file = "lib" + name + ".so";
  const std::string folders[] = {Resolved(ProgramFolder() + "/" + DAXO_TOOL_LIBRARY_INSTALLED_DIR),
                                 DAXO_TOOL_LIBRARY_BUILD_DIR};
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + file;
    if (!IsFile(path)) continue;
    Loaded loaded;
    loaded.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded.handle) {
      const char* error = ::dlerror();
      loaded.why = error ? error : path + " did not load";
    }
    return loaded;
  }
  return {nullptr, file + " was not found in " + folders[0] + " or " + folders[1]};
}

}  // namespace

void* ToolLibrarySymbol(const std::string& name, const char* symbol, std::string* why) {
  static std::mutex mutex;
  static std::map<std::string, Loaded> libraries;  // never unloaded: their code may be in use
  std::lock_guard<std::mutex> lock(mutex);
  auto found = libraries.find(name);
  if (found == libraries.end()) found = libraries.emplace(name, Load(name)).first;
  const Loaded& library = found->second;
  if (!library.handle) {
    *why = library.why;
    return nullptr;
  }
  void* address = ::dlsym(library.handle, symbol);
  if (!address) *why = std::string(symbol) + " is missing from lib" + name + ".so";
  return address;
}
