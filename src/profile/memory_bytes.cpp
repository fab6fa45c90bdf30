// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/memory_bytes.h"

std::vector<AddressRun> Runs(const MemoryBytes& bytes) {
  std::vector<AddressRun> runs;
  for (const auto& [address, value] : bytes) {
    // A new run starts whenever an address does not follow the last run's end, so addresses 3, 4,
    // 5, 9 give a run of three bytes from 3 and one from 9.
    if (runs.empty() || runs.back().first + static_cast<int>(runs.back().bytes.size()) != address)
      runs.push_back({address, {}});
    runs.back().bytes.push_back(value);
  }
  return runs;
}

std::string AddressList(const std::vector<int>& addresses) {
  std::string list;
  for (int address : addresses) list += (list.empty() ? "" : ", ") + AddressName(address);
  return list;
}
