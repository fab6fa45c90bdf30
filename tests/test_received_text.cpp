// SPDX-License-Identifier: GPL-3.0-or-later
// Collecting received text between the receive thread and the flushes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "main/received_text.h"
#include "pty.h"
#include "serial/serial_comms.h"

namespace {

using Entries = std::vector<LogEntry>;
const std::string kRx = "RECEIVED:\t";

void Add(ReceivedText& rx, const std::string& bytes) {
  for (char c : bytes) rx.AddReceived(&c, 1);
}

// A clock that moves only when the test moves it.
struct TestClock {
  ReceivedText::Clock::time_point now{};
  void Attach(ReceivedText& rx) {
    rx.Now = [this] { return now; };
  }
};

// Ticks until the countdown is over; returns how many ticks it took.
int TicksToFlush(ReceivedText& rx) {
  int ticks = 1;
  while (!rx.CountDown()) ++ticks;
  return ticks;
}

TEST(ReceivedText, FlushOnTheSixteenthTickAfterTheLastByte) {
  ReceivedText rx;
  TestClock clock;  // however slowly this test runs, the bytes come together
  clock.Attach(rx);
  EXPECT_TRUE(rx.AddReceived("O", 1));   // the countdown must be started
  EXPECT_FALSE(rx.AddReceived("K", 1));  // it is running already
  EXPECT_EQ(rx.RxTicks(), 15);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(rx.CountDown());
  Add(rx, "\r\n");  // every byte starts the count again
  EXPECT_EQ(TicksToFlush(rx), 16);
  EXPECT_EQ(rx.TakeEntries(), (Entries{{kRx, "OK\r\n"}}));
  EXPECT_EQ(rx.RxText(), "");
  EXPECT_EQ(rx.RxPrefix(), "");
  EXPECT_TRUE(rx.CountDown());  // idle: the timer may stop
  EXPECT_TRUE(rx.TakeEntries().empty());
}

// The countdown by the clock: however often the timer wakes, the text is
// queued at the 16th tick after the last byte, and each wake says how long
// the rest of the gap is.
TEST(ReceivedText, CountdownByTheClockQueuesSixteenTicksAfterTheLastByte) {
  using namespace std::chrono_literals;
  using Wake =
      std::pair<std::chrono::microseconds, std::chrono::milliseconds>;  // when, wait (0: flush)
  struct Case {
    const char* name;
    std::vector<std::chrono::microseconds> bytes;  // after the start
    std::vector<Wake> wakes;
  };
  const Case cases[] = {
      {"one wake after the gap", {0us}, {{16000us, 0ms}}},
      {"early wakes wait out the rest", {0us}, {{5000us, 11ms}, {15500us, 1ms}, {16000us, 0ms}}},
      {"a byte meanwhile starts the gap again", {0us, 10000us}, {{16000us, 10ms}, {26000us, 0ms}}},
      {"a late wake flushes at once", {0us, 3000us}, {{250000us, 0ms}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceivedText rx;
    TestClock clock;
    clock.Attach(rx);
    const auto start = clock.now;
    size_t nextByte = 0;
    for (const auto& [when, wait] : c.wakes) {
      for (; nextByte < c.bytes.size() && c.bytes[nextByte] <= when; ++nextByte) {
        clock.now = start + c.bytes[nextByte];
        rx.AddReceived("x", 1);
      }
      clock.now = start + when;
      std::chrono::milliseconds left{};
      const bool flushed = rx.CountDownTo(&left);
      EXPECT_EQ(flushed, wait == 0ms);
      if (!flushed) {
        EXPECT_EQ(left, wait);
      }
    }
    EXPECT_EQ(rx.TakeEntries(), (Entries{{kRx, std::string(c.bytes.size(), 'x')}}));
    std::chrono::milliseconds left{};
    EXPECT_TRUE(rx.CountDownTo(&left));  // idle: the timer may stop
  }
}

TEST(ReceivedText, ZeroBytesAddNothingButCount) {
  ReceivedText rx;
  TestClock clock;
  clock.Attach(rx);
  rx.AddReceived("\0", 1);
  EXPECT_EQ(rx.RxPrefix(), kRx);
  TicksToFlush(rx);
  EXPECT_EQ(rx.TakeEntries(), (Entries{{kRx, ""}}));
  Add(rx, std::string("A\0B", 3));
  TicksToFlush(rx);
  EXPECT_EQ(rx.TakeEntries(), (Entries{{kRx, "AB"}}));
  // A chunk is the same bytes: a zero byte among them does not cut off the rest.
  rx.AddReceived("C\0D\0", 4);
  TicksToFlush(rx);
  EXPECT_EQ(rx.TakeEntries(), (Entries{{kRx, "CD"}}));
}

TEST(ReceivedText, FinishedLines) {
  ReceivedText rx;
  TestClock clock;
  clock.Attach(rx);
  rx.AddLine("SENT:\t\tACK", 11);
  EXPECT_EQ(rx.TakeEntries(), (Entries{{"", "SENT:\t\tACK"}}));
  // While bytes are collected, they go first, as an entry of their own.
  Add(rx, "AB");
  rx.AddLine("SENT:\t\tQX_CMD#C3", 16);
  rx.AddLine(std::string("RECEIVED:\tQX\0junk", 17).c_str(), 17);  // ends at the zero byte
  EXPECT_EQ(rx.TakeEntries(),
            (Entries{{kRx, "AB"}, {"", "SENT:\t\tQX_CMD#C3"}, {"", "RECEIVED:\tQX"}}));
  EXPECT_TRUE(rx.CountDown());
  rx.AddLine("x", 0);
  rx.AddReceived("x", -1);
  EXPECT_TRUE(rx.TakeEntries().empty());
}

// A stream that never falls quiet is shown in pieces: at 4 KiB of text, or
// 200 ms after the piece's first byte; nothing is lost or reordered.
TEST(ReceivedText, UnendingStreamIsShownInBoundedPieces) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    size_t bytes;
    std::chrono::microseconds apart;  // between two bytes
    std::vector<size_t> pieces;       // text sizes of the entries queued by the bounds
  };
  const Case cases[] = {
      {"quiet gap first", 100, 100us, {}},
      {"size bound", 9000, 10us, {4096, 4096}},
      {"age bound", 450, 1ms, {201, 201}},  // the byte at 200 ms is the last of a piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceivedText rx;
    TestClock clock;
    clock.Attach(rx);
    std::string sent;
    std::vector<size_t> pieces;
    for (size_t i = 0; i < c.bytes; ++i) {
      const char byte = static_cast<char>('0' + i % 10);
      sent += byte;
      bool flushNow = false;
      rx.AddReceived(&byte, 1, &flushNow);
      clock.now += c.apart;
      if (flushNow) {
        for (const LogEntry& e : rx.TakeEntries()) pieces.push_back(e.Text.size());
      }
    }
    EXPECT_EQ(pieces, c.pieces);
    std::string shown;
    TicksToFlush(rx);  // the quiet gap takes the rest
    for (const LogEntry& e : rx.TakeEntries()) shown += e.Text;
    EXPECT_EQ(shown.size(), c.bytes - std::accumulate(pieces.begin(), pieces.end(), size_t{0}));
    EXPECT_EQ(sent.substr(sent.size() - shown.size()), shown);
  }
}

ReceivedText* gRx = nullptr;
std::atomic<size_t> gBytes{0};
void CollectingHook(const char* data, int count) {
  gRx->AddReceived(data, count);
  gBytes += static_cast<size_t>(count);
}

// The receive thread delivers bytes while this thread, standing in for the
// main thread, hands in finished lines and runs the countdown: every byte and
// every line comes out exactly once, in order.
TEST(ReceivedText, BytesAndLinesFromTwoThreadsArriveWholeAndInOrder) {
  ReceivedText rx;
  gRx = &rx;
  gBytes = 0;
  Pty pty;
  SerialComms comms(pty.SlavePath());
  comms.SetReceiveHook(&CollectingHook);

  std::string sent;
  for (int i = 0; i < 3000; ++i) sent += static_cast<char>('a' + i % 26);
  std::thread module([&] {
    for (size_t at = 0; at < sent.size(); at += 50) pty.Write(sent.substr(at, 50));
  });
  Entries shown;
  for (int i = 0; i < 200; ++i) {
    const std::string line = "SENT:\t\tL" + std::to_string(i);
    rx.AddLine(line.c_str(), static_cast<int>(line.size()));
    rx.CountDown();
    for (auto& e : rx.TakeEntries()) shown.push_back(e);
  }
  module.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (gBytes < sent.size() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  TicksToFlush(rx);
  for (auto& e : rx.TakeEntries()) shown.push_back(e);
  gRx = nullptr;

  std::string received;
  int nextLine = 0;
  for (const LogEntry& e : shown) {
    if (e.Prefix == kRx) {
      received += e.Text;
    } else {
      EXPECT_EQ(e.Text, "SENT:\t\tL" + std::to_string(nextLine++));
    }
  }
  EXPECT_EQ(nextLine, 200);
  EXPECT_EQ(received, sent);
}

}  // namespace
