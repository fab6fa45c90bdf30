// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/confirmed_bytes.h"

MemoryBytes ConfirmedBytes(const MemoryBytes& bytes, const ProgramResult& result) {
  MemoryBytes confirmed = bytes;
  for (const auto& [address, why] : result.notConfirmed) confirmed.erase(address);
  for (int address : result.notSent) confirmed.erase(address);
  // A read of −1 (nothing came back) keeps the value sent, and only addresses still present are
  // overwritten, so a dropped address is never put back.
  for (const ProgramResult::Difference& d : result.differences)
    if (d.read >= 0 && confirmed.count(d.address))
      confirmed[d.address] = static_cast<uint8_t>(d.read);
  return confirmed;
}
