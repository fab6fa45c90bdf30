// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of whole-file reading and writing that are the same on every
// platform; the platform's calls are in whole_file_posix.cpp or
// whole_file_win32.cpp.
#include "common/whole_file.h"

#include <utility>

namespace {

// Why a file that grew past `largest` while it was read is not taken.
std::string GrewTooLargeText(const std::string& path, size_t largest) {
  return path + ": more than a file of this kind can be (at most " + std::to_string(largest) +
         " bytes)";
}

}  // namespace

std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
  FileReplacement file(path);
  if (std::string why = file.Open(); !why.empty()) return why;
  return file.Commit(bytes);
}

std::string TooLargeText(const std::string& path, unsigned long long size, size_t largest) {
  return path + ": " + std::to_string(size) +
         " bytes, more than a file of this kind can be (at most " + std::to_string(largest) + ")";
}

std::string ReadToEnd(const std::string& path, size_t largest, const ReadSome& readSome,
                      std::string* bytes) {
  std::string read, error;
  char buffer[65536];
  for (;;) {
    const long n = readSome(buffer, sizeof buffer, &error);
    if (n < 0) return path + ": " + error;
    if (n == 0) break;
    read.append(buffer, static_cast<size_t>(n));
    if (read.size() > largest) return GrewTooLargeText(path, largest);
  }
  *bytes = std::move(read);
  return "";
}

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

FileReplacement::~FileReplacement() { Discard(); }

std::string FileReplacement::Failed(const std::string& reason) {
  Discard();
  return path_ + ": " + reason + (existed_ ? "; the existing file is unchanged" : "");
}

std::string NameBeside(const std::string& path, const std::string& tag, int n) {
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();  // no extension
  return path.substr(0, dot) + "." + tag + (n > 1 ? "-" + std::to_string(n) : std::string()) +
         path.substr(dot);
}
