// SPDX-License-Identifier: GPL-3.0-or-later
// FoldedSearch: finds a needle in a long text, ignoring case by a folding
// table (each byte to the byte it is compared as), in one pass.
//
// Boyer-Moore-Horspool over folded bytes: a pass looks at most bytes of the
// text once and skips ahead by up to the needle's length, so a search of
// tens of MB for a text that is not there takes milliseconds. The skip and
// compare tables are indexed by the raw byte, so the text is never copied
// or folded as a whole. A needle too short for long skips is found by its
// first byte instead, eight bytes of the text tested at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class FoldedSearch {
 public:
  using FoldTable = std::array<unsigned char, 256>;
  static constexpr size_t npos = std::string_view::npos;

  // `needle` must not be empty.
  FoldedSearch(std::string_view needle, const FoldTable& fold);

  // Where the first place of the needle that lies wholly within [from, to)
  // of `text` starts, or npos.
  size_t First(std::string_view text, size_t from, size_t to) const;
  // Where the last such place starts, or npos.
  size_t Last(std::string_view text, size_t from, size_t to) const;

 private:
  bool MatchesAt(const unsigned char* at) const;
  bool MayStart(uint64_t eight) const;  // some of the 8 bytes may be the needle's first
  size_t ScanFirst(const unsigned char* t, size_t from, size_t to) const;
  size_t ScanLast(const unsigned char* t, size_t from, size_t to) const;

  static constexpr size_t kShortNeedle = 4;  // below this, scan for the first byte

  FoldTable fold_;
  std::string needle_;                  // folded
  std::array<size_t, 256> forward_{};   // by the raw byte under the needle's last byte
  std::array<size_t, 256> backward_{};  // by the raw byte under its first byte
  // The bytes that fold to the needle's first byte are those b with
  // (b | firstMask_) == firstValue_, or a superset of them (checked in full).
  uint64_t firstMask_ = 0, firstValue_ = 0;
};
