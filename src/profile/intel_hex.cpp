// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/intel_hex.h"

#include <algorithm>
#include <vector>

#include "common/hex_text.h"

namespace {

constexpr int kDataRecord = 0x00;
constexpr int kEndRecord = 0x01;
constexpr int kSegmentRecord = 0x02;
constexpr int kLinearRecord = 0x04;
constexpr size_t kBytesPerRecord = 16;

// One line taken apart; false with *what set when it is no record.
bool DecodeRecord(const std::string& line, std::vector<uint8_t>* record, std::string* what) {
  // line is never empty here, because the caller skips blank lines first, so line[0] exists.
  if (line[0] != ':') {
    *what = "a record starts with ':'";
    return false;
  }
  // An even digit count after ':' keeps line[i + 1] inside the line in the loop below.
  if ((line.size() - 1) % 2 != 0) {
    *what = "odd number of hexadecimal digits";
    return false;
  }
  for (size_t i = 1; i < line.size(); i += 2) {
    const int high = HexDigitValue(line[i]), low = HexDigitValue(line[i + 1]);
    if (high < 0 || low < 0) {
      *what = "'" + line.substr(i, 2) + "' at column " + std::to_string(i + 1) +
              " is not a hexadecimal pair";
      return false;
    }
    record->push_back(static_cast<uint8_t>(high * 16 + low));
  }
  // Five bytes is the least a record holds: count, two address bytes, type and checksum.
  if (record->size() < 5) {
    *what = "record too short";
    return false;
  }
  if (record->size() != 5u + (*record)[0]) {
    *what = "byte count " + std::to_string((*record)[0]) + " but " +
            std::to_string(record->size() - 5) + " data bytes";
    return false;
  }
  unsigned sum = 0;
  for (uint8_t b : *record) sum += b;
  // All bytes, checksum included, must sum to 0 modulo 256. For 01 00 00 00 12 the sum without the
  // checksum is 0x13, so the expected checksum is 0x100 - 0x13 = 0xED.
  if ((sum & 0xFF) != 0) {
    unsigned withoutLast = sum - record->back();
    *what = "checksum " + HexByte(record->back()) + ", expected " +
            HexByte(static_cast<int>((0x100 - (withoutLast & 0xFF)) & 0xFF));
    return false;
  }
  return true;
}

}  // namespace

bool ParseIntelHex(const std::string& text, MemoryBytes* bytes, FileError* error) {
  bytes->clear();
  MemoryBytes found;
  long base = 0;  // from extended address records
  bool ended = false;
  int lineNumber = 0;
  size_t at = 0;
  auto fail = [&](const std::string& what) {
    *error = {lineNumber, what};
    return false;
  };
  while (at < text.size()) {
    // A line ends with CR LF, LF, or CR alone (an old Mac editor's files).
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // CR LF is skipped as one pair, and a lone CR or LF as one byte. At the text's end, at passes
    // the size by one and the loop stops.
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++lineNumber;
    if (line.empty()) continue;
    if (ended) return fail("text after the end record");
    std::vector<uint8_t> record;
    std::string what;
    if (!DecodeRecord(line, &record, &what)) return fail(what);
    const int count = record[0];
    const int offset = record[1] * 256 + record[2];
    const int type = record[3];
    switch (type) {
      case kDataRecord:
        for (int i = 0; i < count; ++i) {
          const long address = base + offset + i;
          // The extended base is added before this check, so a linear base of 0x10000 or more
          // makes every following data byte fail here.
          if (address >= kModuleMemorySize)
            return fail("address " + AddressName(address) + " is beyond the module's 256 bytes");
          const uint8_t value = record[4 + static_cast<size_t>(i)];
          // An address given twice with the same value is accepted; only a different value is an
          // error.
          const auto [it, added] = found.emplace(static_cast<int>(address), value);
          if (!added && it->second != value)
            return fail("address " + AddressName(address) + " given twice with different values");
        }
        break;
      case kEndRecord:
        if (count != 0) return fail("the end record carries data");
        ended = true;
        break;
      case kSegmentRecord:
      case kLinearRecord:
        if (count != 2) return fail("an extended address record needs 2 data bytes");
        // Segment records shift by 4 and linear ones by 16, so segment data 00 01 gives base 0x10.
        // The base holds for every later data record until the next extended record.
        base = (record[4] * 256L + record[5]) << (type == kSegmentRecord ? 4 : 16);
        break;
      default:
        return fail("record type " + HexByte(type) + " is not used for a memory image");
    }
  }
  if (!ended) {
    lineNumber = std::max(lineNumber, 1);
    return fail("no end record (:00000001FF)");
  }
  *bytes = std::move(found);
  return true;
}

std::string WriteIntelHex(const MemoryBytes& bytes) {
  std::string out;
  for (const AddressRun& run : Runs(bytes)) {
    for (size_t from = 0; from < run.bytes.size(); from += kBytesPerRecord) {
      // Each run is cut into records of at most 16 bytes: a run of 20 bytes from 0x0A gives a
      // record at 0x0A with 16 bytes and one at 0x1A with 4.
      const size_t count = std::min(kBytesPerRecord, run.bytes.size() - from);
      const int address = run.first + static_cast<int>(from);
      std::vector<uint8_t> record = {static_cast<uint8_t>(count),
                                     static_cast<uint8_t>(address >> 8),
                                     static_cast<uint8_t>(address & 0xFF), kDataRecord};
      record.insert(record.end(), run.bytes.begin() + static_cast<long>(from),
                    run.bytes.begin() + static_cast<long>(from + count));
      unsigned sum = 0;
      for (uint8_t b : record) sum += b;
      // The checksum makes the record sum to 0 modulo 256; the final & 0xFF turns a sum of 0 into
      // 00 rather than 0x100.
      record.push_back(static_cast<uint8_t>((0x100 - (sum & 0xFF)) & 0xFF));
      out += ':';
      for (uint8_t b : record) out += HexByte(b);
      out += "\r\n";
    }
  }
  // The end record is appended even when bytes is empty, so the output is then that one line.
  return out + ":00000001FF\r\n";
}
