// SPDX-License-Identifier: GPL-3.0-or-later
// The log's text search: the skipping matcher finds exactly what a plain
// byte-by-byte search finds, first and last, within any range.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "main/folded_search.h"

namespace {

FoldedSearch::FoldTable LowerCase() {
  FoldedSearch::FoldTable fold{};
  for (int b = 0; b < 256; ++b)
    fold[static_cast<size_t>(b)] = static_cast<unsigned char>(std::tolower(b));
  return fold;
}

bool SameAt(const std::string& text, size_t at, const std::string& needle) {
  for (size_t i = 0; i < needle.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
        std::tolower(static_cast<unsigned char>(needle[i])))
      return false;
  }
  return true;
}

// The plain search, for comparison: every place, one after another.
size_t PlainFirst(const std::string& text, const std::string& needle, size_t from, size_t to) {
  for (size_t at = from; at + needle.size() <= std::min(to, text.size()); ++at) {
    if (SameAt(text, at, needle)) return at;
  }
  return FoldedSearch::npos;
}

size_t PlainLast(const std::string& text, const std::string& needle, size_t from, size_t to) {
  size_t found = FoldedSearch::npos;
  for (size_t at = from; at + needle.size() <= std::min(to, text.size()); ++at) {
    if (SameAt(text, at, needle)) found = at;
  }
  return found;
}

TEST(FoldedSearch, FindsWhatAPlainSearchFinds) {
  const auto fold = LowerCase();
  struct Case {
    const char* text;
    const char* needle;
    size_t from, to, first, last;
  };
  const size_t no = FoldedSearch::npos;
  const Case cases[] = {
      {"alpha ACK\r\nbeta ack\r\n", "Ack", 0, 100, 6, 16},
      {"alpha ACK\r\nbeta ack\r\n", "ack", 7, 100, 16, 16},
      {"alpha ACK\r\nbeta ack\r\n", "ack", 0, 18, 6, 6},  // the second does not fit
      {"aaaa", "aa", 0, 4, 0, 2},                         // places may overlap
      {"abc", "abcd", 0, 3, no, no},                      // longer than the text
      {"abc", "b", 2, 1, no, no},                         // an empty range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
    const FoldedSearch search(c.needle, fold);
    EXPECT_EQ(search.First(c.text, c.from, c.to), c.first);
    EXPECT_EQ(search.Last(c.text, c.from, c.to), c.last);
  }

  // Many small texts of few letters, where skips and near misses are many.
  std::mt19937 random(7);
  const std::string letters = "abAB\r\n";
  auto some = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += letters[random() % letters.size()];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string text = some(random() % 60), needle = some(1 + random() % 5);
    const size_t from = random() % (text.size() + 2), to = random() % (text.size() + 3);
    const FoldedSearch search(needle, fold);
    ASSERT_EQ(search.First(text, from, to), PlainFirst(text, needle, from, to))
        << text << " / " << needle << " in " << from << ".." << to;
    ASSERT_EQ(search.Last(text, from, to), PlainLast(text, needle, from, to))
        << text << " / " << needle << " in " << from << ".." << to;
  }
}

}  // namespace
