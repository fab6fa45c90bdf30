// SPDX-License-Identifier: GPL-3.0-or-later
// LinkStats: the sending side's account of a link test. Each text the page
// sends is numbered; the bytes the main port receives are searched for it.
//
// A text counts as returned when its bytes come back whole; the time from
// its send to the batch that completed it is its round trip. Texts are
// alike as a rule, so a return is given to the newest text still waiting
// that it matches, and texts sent before that one and still waiting count
// as lost (the far station answers in order). A text that has not come back
// within kReturnWindow counts as lost too.
//
// One thread (the window's main thread); times come from the caller.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class LinkStats {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kReturnWindow{5};

  enum class Result { Waiting, Returned, Lost };
  struct Text {
    int number = 0;            // 1, 2, … since the start or the last Reset
    Clock::time_point sentAt;  // when it was written
    std::string bytes;
    Result result = Result::Waiting;
    double roundTripMs = 0;  // when returned
  };

  void Sent(const std::string& bytes, Clock::time_point at);
  void Received(const std::string& bytes, Clock::time_point at);
  // Texts waiting longer than kReturnWindow count as lost.
  void Expire(Clock::time_point now);
  void Reset();

  int SentCount() const { return static_cast<int>(texts_.size()); }
  int ReturnedCount() const { return returned_; }
  int LostCount() const { return lost_; }
  int WaitingCount() const { return SentCount() - returned_ - lost_; }
  // Lost of the texts decided (returned or lost), in per cent; 0 before any.
  double LostPercent() const;
  // Round trips in milliseconds; 0 before any text returned.
  double LastRoundTripMs() const { return lastMs_; }
  double MedianRoundTripMs() const;
  double WorstRoundTripMs() const { return worstMs_; }

  const std::vector<Text>& Texts() const { return texts_; }
  // One row per text: "number,sent_ms,result,round_trip_ms" with a header;
  // sent_ms counts from the first text.
  std::string Csv() const;

 private:
  void Decide(Text& text, Result result, Clock::time_point at);

  std::vector<Text> texts_;
  size_t firstWaiting_ = 0;  // texts before it are all decided
  std::string received_;     // bytes not yet part of a returned text
  int returned_ = 0;
  int lost_ = 0;
  double lastMs_ = 0;
  double worstMs_ = 0;
  std::vector<double> roundTrips_;
};
