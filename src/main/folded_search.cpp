// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/folded_search.h"

#include <algorithm>
#include <cstring>

FoldedSearch::FoldedSearch(std::string_view needle, const FoldTable& fold) : fold_(fold) {
  needle_.reserve(needle.size());
  for (const char c : needle) needle_ += static_cast<char>(fold_[static_cast<unsigned char>(c)]);
  const size_t m = needle_.size();
  // By folded byte: how far the needle may move so that its nearest equal
  // byte comes under the byte looked at (the whole length when it has none).
  std::array<size_t, 256> ahead, back;
  ahead.fill(m);
  back.fill(m);
  for (size_t i = 0; i + 1 < m; ++i) ahead[static_cast<unsigned char>(needle_[i])] = m - 1 - i;
  for (size_t i = m; i-- > 1;) back[static_cast<unsigned char>(needle_[i])] = i;
  for (size_t b = 0; b < 256; ++b) {
    forward_[b] = ahead[fold_[b]];
    backward_[b] = back[fold_[b]];
  }
  // One byte, or a letter's two cases (a byte and the byte 0x20 from it);
  // a wider class than that is tested bytewise (mask 0xFF lets every byte by).
  const auto first = static_cast<unsigned char>(needle_[0]);
  unsigned mask = 0;
  for (unsigned b = 0; b < 256; ++b) {
    if (fold_[b] != first || b == first) continue;
    mask |= (b ^ first) == 0x20 ? 0x20 : 0xFF;
  }
  constexpr uint64_t kEach = 0x0101010101010101ULL;
  firstMask_ = kEach * (mask > 0x20 ? 0xFF : mask);
  firstValue_ = kEach * (mask > 0x20 ? 0xFF : (first | mask));
}

bool FoldedSearch::MayStart(uint64_t eight) const {
  constexpr uint64_t kEach = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  const uint64_t x = (eight | firstMask_) ^ firstValue_;  // a zero byte where one may start
  return ((x - kEach) & ~x & kHigh) != 0;
}

size_t FoldedSearch::ScanFirst(const unsigned char* t, size_t from, size_t to) const {
  const size_t m = needle_.size();
  size_t at = from;
  for (; at + 8 + m - 1 <= to; at += 8) {  // eight places, all with room for the needle
    uint64_t eight;
    std::memcpy(&eight, t + at, 8);
    if (!MayStart(eight)) continue;
    for (size_t i = 0; i < 8; ++i) {
      if (MatchesAt(t + at + i)) return at + i;
    }
  }
  for (; at + m <= to; ++at) {
    if (MatchesAt(t + at)) return at;
  }
  return npos;
}

size_t FoldedSearch::ScanLast(const unsigned char* t, size_t from, size_t to) const {
  const size_t m = needle_.size();
  size_t end = to - m + 1;  // places before `end` are still to look at
  for (; end >= from + 8; end -= 8) {
    uint64_t eight;
    std::memcpy(&eight, t + end - 8, 8);
    if (!MayStart(eight)) continue;
    for (size_t i = end; i-- > end - 8;) {
      if (MatchesAt(t + i)) return i;
    }
  }
  for (size_t i = end; i-- > from;) {
    if (MatchesAt(t + i)) return i;
  }
  return npos;
}

bool FoldedSearch::MatchesAt(const unsigned char* at) const {
  const auto* n = reinterpret_cast<const unsigned char*>(needle_.data());
  for (size_t i = 0; i < needle_.size(); ++i) {
    if (fold_[at[i]] != n[i]) return false;
  }
  return true;
}

size_t FoldedSearch::First(std::string_view text, size_t from, size_t to) const {
  const size_t m = needle_.size();
  to = std::min(to, text.size());
  if (from > to || to - from < m) return npos;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  if (m < kShortNeedle) return ScanFirst(t, from, to);
  const auto last = static_cast<unsigned char>(needle_[m - 1]);
  for (size_t at = from; at + m <= to; at += forward_[t[at + m - 1]]) {
    if (fold_[t[at + m - 1]] == last && MatchesAt(t + at)) return at;
  }
  return npos;
}

size_t FoldedSearch::Last(std::string_view text, size_t from, size_t to) const {
  const size_t m = needle_.size();
  to = std::min(to, text.size());
  if (from > to || to - from < m) return npos;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  if (m < kShortNeedle) return ScanLast(t, from, to);
  const auto first = static_cast<unsigned char>(needle_[0]);
  for (size_t at = to - m;; at -= backward_[t[at]]) {
    if (fold_[t[at]] == first && MatchesAt(t + at)) return at;
    if (at < from + backward_[t[at]]) return npos;
  }
}
