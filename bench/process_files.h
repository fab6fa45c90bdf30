// SPDX-License-Identifier: GPL-3.0-or-later
// What /proc tells of another process: whether it holds a file open.
#pragma once

#include <sys/types.h>

#include <string>

// The process `pid` has `path` ("/dev/pts/3") open.
bool HoldsOpen(pid_t pid, const std::string& path);
