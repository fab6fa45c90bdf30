// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/module_type.h"

namespace {

// By item index.
const char* const kNames[] = {"TS", "RS", "TRS"};
// This count, the length of kNames and the enum's values 0 to 2 must agree.
constexpr int kTypes = 3;

}  // namespace

const char* ModuleTypeName(ModuleType type) {
  const auto index = static_cast<int>(type);
  // A value outside 0 to 2 gives an empty name instead of reading past kNames.
  return index >= 0 && index < kTypes ? kNames[index] : "";
}

std::optional<ModuleType> ModuleTypeFromName(const std::string& name) {
  for (int i = 0; i < kTypes; ++i)
    if (name == kNames[i]) return static_cast<ModuleType>(i);
  return std::nullopt;
}

std::optional<ModuleType> ModuleTypeAt(int index) {
  if (index < 0 || index >= kTypes) return std::nullopt;
  return static_cast<ModuleType>(index);
}
