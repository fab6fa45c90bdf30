// SPDX-License-Identifier: GPL-3.0-or-later
// ModuleProfile: how one module is set up, to be given to others alike: the
// commands to send in order and the memory bytes to write.
//
// The file is JSON:
//
//   {
//     "format": "daxo-module-profile",
//     "version": 1,
//     "moduleType": "TRS",                 // "TS", "RS" or "TRS"
//     "note": "free text",                 // optional
//     "commands": ["QX_CMD#C3", "QX_CMD#P5"],
//     "memory": { "0x1D": "12", "0x1E": "34" }
//   }
//
// "commands" and "memory" may be missing or empty. A command is "QX_CMD#"
// and printable ASCII, at most 199 characters; a memory key is an address
// "0x00" to "0xFF", its value two hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/module_type.h"
#include "profile/memory_bytes.h"

// The largest file taken as a profile: a full one with its commands and a
// long note is a few KiB, so anything near this is not one (and is not
// read whole).
constexpr size_t kLargestProfileFile = 256 * 1024;

struct ModuleProfile {
  ModuleType moduleType = ModuleType::Transceiver;
  std::string note;
  std::vector<std::string> commands;
  MemoryBytes memory;
};

// False, with *error set (the line of the fault), when `text` is not a
// valid profile; *profile is then left as it was.
bool ParseProfile(const std::string& text, ModuleProfile* profile, FileError* error);

// The profile as the file holds it (UTF-8, LF line ends, keys in address order).
std::string ProfileText(const ModuleProfile& profile);

// Empty when `command` may go into a profile, else what is wrong with it.
std::string CommandProblem(const std::string& command);
