// SPDX-License-Identifier: GPL-3.0-or-later
// MemoryBytes: some bytes of a module's 256-byte memory, by address. Only
// the addresses present are meant; the rest is left as the module holds it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/hex_text.h"  // HexByte, AddressName

using MemoryBytes = std::map<int, uint8_t>;

constexpr int kModuleMemorySize = 256;

// Where a file went wrong: its 1-based line and what is wrong there.
struct FileError {
  int line = 0;
  std::string what;

  std::string Text() const { return "line " + std::to_string(line) + ": " + what; }
};

// The runs of consecutive addresses, in address order.
struct AddressRun {
  int first = 0;
  std::vector<uint8_t> bytes;
};
std::vector<AddressRun> Runs(const MemoryBytes& bytes);

// "0x01, 0x02, 0x40".
std::string AddressList(const std::vector<int>& addresses);
