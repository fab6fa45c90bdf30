// SPDX-License-Identifier: GPL-3.0-or-later
// Windows form of the tool libraries: DLLs in the program's own folder,
// loaded by their full path. Their own dependencies (the Qt DLLs beside
// them) are looked for in that folder and the system's, never in the
// current folder or along PATH.
#include <windows.h>

#include "common/tool_library_platform.h"

namespace {

std::string Utf8(const std::wstring& text) {
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1)
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The folder of the running executable, without the last backslash.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // a long path: try again with room for it
  }
  return path.substr(0, path.find_last_of(L"\\/"));
}

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? text : L"";
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : Utf8(message);
}

}  // namespace

LoadedToolLibrary LoadToolLibrary(const std::string& name) {
  const std::wstring folder = ProgramFolder();
  const std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".dll";
  LoadedToolLibrary loaded;
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    loaded.why = name + ".dll was not found in " + Utf8(folder);
    return loaded;
  }
  loaded.handle = ::LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!loaded.handle) loaded.why = Utf8(path) + ": " + SystemMessage(::GetLastError());
  return loaded;
}

void* ToolLibraryAddress(void* handle, const std::string& name, const char* symbol,
                         std::string* why) {
  void* address = reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), symbol));
  if (!address) *why = std::string(symbol) + " is missing from " + name + ".dll";
  return address;
}
