// Whole files read and written in one call, for the window's and the
// command line's file items. Each returns "" on success, or the path and
// the system's reason ("x.json: No such file or directory").
#pragma once

#include <string>

std::string ReadWholeFile(const std::string& path, std::string* bytes);
std::string WriteWholeFile(const std::string& path, const std::string& bytes);
