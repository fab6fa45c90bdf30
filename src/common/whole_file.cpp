// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of whole-file reading and writing that are the same on every
// platform; the platform's calls are in whole_file_posix.cpp or
// whole_file_win32.cpp.
#include "common/whole_file.h"

#include <utility>

std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
  FileReplacement file(path);
  if (std::string why = file.Open(); !why.empty()) return why;
  return file.Commit(bytes);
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
