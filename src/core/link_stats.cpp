// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/link_stats.h"

#include <algorithm>
#include <cstdio>

// Old texts are expired first. An empty text can never be found among received bytes, so it is
// counted lost at once.
void LinkStats::Sent(const std::string& bytes, Clock::time_point at) {
  Expire(at);
  Text text;
  text.number = SentCount() + 1;
  text.sentAt = at;
  text.bytes = bytes;
  if (bytes.empty()) text.result = Result::Lost;  // nothing to find: never comes back
  texts_.push_back(std::move(text));
  if (bytes.empty()) ++lost_;
}

// A lost text only counts. A returned one records its round trip as the last one, the worst so
// far, and in the list the median is taken from.
void LinkStats::Decide(Text& text, Result result, Clock::time_point at) {
  text.result = result;
  if (result == Result::Lost) {
    ++lost_;
    return;
  }
  ++returned_;
  text.roundTripMs = std::chrono::duration<double, std::milli>(at - text.sentAt).count();
  lastMs_ = text.roundTripMs;
  worstMs_ = std::max(worstMs_, text.roundTripMs);
  roundTrips_.push_back(text.roundTripMs);
}

// Texts come back in order. The newest waiting text found whole in the buffer is returned, every
// waiting text before it is lost, and the buffer is cut just after the match. This repeats until
// nothing more matches.
void LinkStats::Received(const std::string& bytes, Clock::time_point at) {
  received_ += bytes;
  for (bool found = true; found;) {
    found = false;
    // The newest waiting text that the bytes hold, whole.
    for (size_t i = texts_.size(); i-- > firstWaiting_;) {
      Text& text = texts_[i];
      if (text.result != Result::Waiting) continue;
      const size_t pos = received_.find(text.bytes);
      if (pos == std::string::npos) continue;
      Decide(text, Result::Returned, at);
      for (size_t j = firstWaiting_; j < i; ++j) {
        if (texts_[j].result == Result::Waiting) Decide(texts_[j], Result::Lost, at);
      }
      firstWaiting_ = i + 1;
      received_.erase(0, pos + text.bytes.size());
      found = true;
      break;
    }
  }
  // Keep only what could still be the start of a waiting text.
  size_t longest = 0;
  for (size_t i = firstWaiting_; i < texts_.size(); ++i)
    longest = std::max(longest, texts_[i].bytes.size());
  // A whole match would already have been found, so only the last longest-1 bytes can still begin
  // one. With longest 5 and 12 bytes held, the last 4 stay. With no text waiting, longest is 0 and
  // everything is dropped.
  if (received_.size() >= longest)
    received_.erase(0, received_.size() - (longest ? longest - 1 : 0));
  Expire(at);
}

// Walks forward from firstWaiting_, skipping texts already decided. A waiting text older than
// kReturnWindow is marked lost; the walk stops at the first one still within the window.
// firstWaiting_ only grows.
void LinkStats::Expire(Clock::time_point now) {
  while (firstWaiting_ < texts_.size()) {
    Text& text = texts_[firstWaiting_];
    if (text.result == Result::Waiting) {
      if (now - text.sentAt < kReturnWindow) break;
      Decide(text, Result::Lost, now);
    }
    ++firstWaiting_;
  }
}

void LinkStats::Reset() { *this = LinkStats(); }

double LinkStats::LostPercent() const {
  const int decided = returned_ + lost_;
  // Only decided texts count; waiting ones are left out. For example, 3 lost of 12 decided gives
  // 25.
  return decided == 0 ? 0 : 100.0 * lost_ / decided;
}

double LinkStats::MedianRoundTripMs() const {
  if (roundTrips_.empty()) return 0;
  std::vector<double> sorted = roundTrips_;
  const size_t middle = sorted.size() / 2;
  // nth_element puts the middle value in place with smaller ones before it. For an even count, the
  // lower middle is the largest of those. From 4, 1, 3, 2 it takes 3 and 2, giving 2.5.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(middle), sorted.end());
  if (sorted.size() % 2 == 1) return sorted[middle];
  const double upper = sorted[middle];
  const double lower =
      *std::max_element(sorted.begin(), sorted.begin() + static_cast<long>(middle));
  return (lower + upper) / 2;
}

std::string LinkStats::Csv() const {
  std::string csv = "number,sent_ms,result,round_trip_ms\r\n";
  for (const Text& text : texts_) {
    // Send times are measured from the first text's send. texts_.front() is reached only inside
    // the loop, so with no texts the result is the header alone.
    const double sentMs =
        std::chrono::duration<double, std::milli>(text.sentAt - texts_.front().sentAt).count();
    char row[128];
    const char* result = text.result == Result::Returned ? "returned"
                         : text.result == Result::Lost   ? "lost"
                                                         : "waiting";
    // Only a returned text has a round trip; the other rows leave that column empty.
    if (text.result == Result::Returned) {
      std::snprintf(row, sizeof row, "%d,%.0f,%s,%.1f\r\n", text.number, sentMs, result,
                    text.roundTripMs);
    } else {
      std::snprintf(row, sizeof row, "%d,%.0f,%s,\r\n", text.number, sentMs, result);
    }
    csv += row;
  }
  return csv;
}
