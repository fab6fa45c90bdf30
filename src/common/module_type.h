// SPDX-License-Identifier: GPL-3.0-or-later
// The module types of the "Module Type:" choice. The type decides how a
// command is sent (an echoing module confirms it; a transmit-only one
// cannot, and gets a delayed "ACK") and how memory is written. The values
// are the choice's item indexes, which the stored settings keep; the names
// are what profiles and the command line's --type write.
#pragma once

#include <optional>
#include <string>

enum class ModuleType { TransmitOnly = 0, ReceiveOnly = 1, Transceiver = 2 };

// "TS", "RS", "TRS".
const char* ModuleTypeName(ModuleType type);
// The type of a name ("TS", "RS", "TRS"); none for any other text.
std::optional<ModuleType> ModuleTypeFromName(const std::string& name);
// The type at the choice's item index; none when nothing is chosen (-1).
std::optional<ModuleType> ModuleTypeAt(int index);
