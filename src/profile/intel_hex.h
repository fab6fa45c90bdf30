// SPDX-License-Identifier: GPL-3.0-or-later
// Memory images as Intel HEX, the text format that EEPROM tools read and
// write: one record per line, ":" then byte count, 16-bit address, record
// type, data and a checksum, all as hexadecimal pairs.
//
// Read: data records (00) and the end record (01); extended address
// records (02, 04) are taken when they keep the addresses inside the
// module's 256 bytes. Lines may end in LF or CR LF; blank lines are
// skipped. Anything else is an error naming the line.
// Written: only the addresses present, at most 16 bytes a record, each
// record within one run of consecutive addresses, then the end record.
#pragma once

#include <cstddef>
#include <string>

#include "profile/memory_bytes.h"

// The largest file taken as an image: a full image is under 1 KiB, so
// anything near this is not one (and is not read whole).
constexpr size_t kLargestImageFile = 256 * 1024;

// False, with *error set, when `text` is not a valid image of the module's
// memory; *bytes is then left empty.
bool ParseIntelHex(const std::string& text, MemoryBytes* bytes, FileError* error);

// The image of `bytes` (addresses 0 to 255), lines ended by CR LF.
std::string WriteIntelHex(const MemoryBytes& bytes);
