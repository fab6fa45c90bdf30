// SPDX-License-Identifier: GPL-3.0-or-later
// What a write or a profile left in the module, for the production record:
// the bytes it was given, without those the module did not confirm and
// those never sent after a stop; a byte read back as another is kept as
// read. One rule for the command line and the window.
#pragma once

#include "production/module_programmer.h"
#include "profile/memory_bytes.h"

MemoryBytes ConfirmedBytes(const MemoryBytes& bytes, const ProgramResult& result);
