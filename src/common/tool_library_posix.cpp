// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "common/tool_library_platform.h"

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

// True for a program that runs where it was built: only such a one may
// take a library from the build tree.
bool InBuildTree(const std::string& programFolder) {
  const std::string tree = Resolved(DAXO_BUILD_TREE);
  return programFolder.compare(0, tree.size(), tree) == 0 &&
         (programFolder.size() == tree.size() || programFolder[tree.size()] == '/');
}

bool ReadAt(int fd, void* into, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(fd, static_cast<char*>(into) + done, size - done, at + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// "" when `path` may be loaded: a regular file of root's or this user's
// that nobody else can write, holding every byte its ELF headers claim (the
// loader maps what they say is there, and touching a page past the file's
// end kills the program with SIGBUS).
std::string Unfit(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return path + ": " + std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
  if (st.st_uid != 0 && st.st_uid != ::geteuid())
    return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return path + " is writable by other users";

  const auto size = static_cast<unsigned long long>(st.st_size);
  Elf64_Ehdr header;
  if (!ReadAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return path + " is not a library for this machine";
  unsigned long long extent = header.e_ehsize;
  auto cover = [&extent](unsigned long long offset, unsigned long long length) {
    if (offset + length > extent) extent = offset + length;
  };
  cover(header.e_phoff, 1ull * header.e_phnum * header.e_phentsize);
  cover(header.e_shoff, 1ull * header.e_shnum * header.e_shentsize);
  if (header.e_phentsize == sizeof(Elf64_Phdr) &&
      header.e_phoff + 1ull * header.e_phnum * sizeof(Elf64_Phdr) <= size) {
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!ReadAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr),
                static_cast<off_t>(header.e_phoff)))
      return path + " cannot be read";
    for (const Elf64_Phdr& segment : segments)
      if (segment.p_type != PT_NULL) cover(segment.p_offset, segment.p_filesz);
  }
  if (extent > size)
    return path + " is cut short: " + std::to_string(size) + " bytes where its headers claim " +
           std::to_string(extent);
  return "";
}

}  // namespace

LoadedToolLibrary LoadToolLibrary(const std::string& name) {
  const std::string file = "lib" + name + ".so";
  const std::string program = ProgramFolder();
  // An installed program looks only beside itself; one in the build tree
  // also in the build tree's folder of tool libraries.
  std::vector<std::string> folders = {Resolved(program + "/" + DAXO_TOOL_LIBRARY_INSTALLED_DIR)};
  if (InBuildTree(program)) folders.push_back(DAXO_TOOL_LIBRARY_BUILD_DIR);
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + file;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    LoadedToolLibrary loaded;
    loaded.why = Unfit(path);
    if (!loaded.why.empty()) return loaded;
    loaded.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded.handle) {
      const char* error = ::dlerror();
      loaded.why = error ? error : path + " did not load";
    }
    return loaded;
  }
  std::string where;
  for (const std::string& folder : folders) where += (where.empty() ? "" : " or ") + folder;
  return {nullptr, file + " was not found in " + where};
}

void* ToolLibraryAddress(void* handle, const std::string& name, const char* symbol,
                         std::string* why) {
  void* address = ::dlsym(handle, symbol);
  if (!address) *why = std::string(symbol) + " is missing from lib" + name + ".so";
  return address;
}
