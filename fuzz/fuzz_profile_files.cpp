// SPDX-License-Identifier: GPL-3.0-or-later
// The memory-image and profile readers with arbitrary file text: a read
// never fails without a line and a reason, never yields an address outside
// the module's memory, and what it read writes back to text that reads the
// same (an image whole; a profile with its commands, type and bytes).
#include <cstdlib>

#include "profile/intel_hex.h"
#include "profile/module_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  MemoryBytes bytes;
  FileError error;
  if (ParseIntelHex(text, &bytes, &error)) {
    for (const auto& entry : bytes)
      if (entry.first < 0 || entry.first >= kModuleMemorySize) std::abort();
    MemoryBytes again;
    if (!ParseIntelHex(WriteIntelHex(bytes), &again, &error) || again != bytes) std::abort();
  } else if (error.line < 1 || error.what.empty() || !bytes.empty()) {
    std::abort();
  }

  ModuleProfile profile;
  if (ParseProfile(text, &profile, &error)) {
    ModuleProfile again;
    if (!ParseProfile(ProfileText(profile), &again, &error)) std::abort();
    if (again.commands != profile.commands || again.memory != profile.memory ||
        again.moduleType != profile.moduleType || again.note != profile.note)
      std::abort();
  } else if (error.line < 1 || error.what.empty()) {
    std::abort();
  }
  return 0;
}
