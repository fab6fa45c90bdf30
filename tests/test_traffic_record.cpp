// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic record's rows, and how it stops on a file it cannot write;
// the link test's account of texts sent and returned.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/link_stats.h"
#include "core/traffic_record.h"
#include "file_text.h"
#include "temp_dir.h"

namespace {

// Sets the time zone for one test; the old one is back (and in force) after it.
struct TimeZone {
  struct Reload {
    ~Reload() { tzset(); }
  } reload;
  ScopedEnv tz;
  explicit TimeZone(const char* zone) : tz("TZ", zone) { tzset(); }
};

struct Recorder {
  TempDir dir;
  std::string path = dir.Path() + "/traffic.csv";
  TrafficRecord record;
  std::vector<std::string> stops;
  Recorder() {
    record.OnStopped = [this](const std::string& why) { stops.push_back(why); };
    // 2026-12-12 16:50:11.042 UTC
    record.Now = [] {
      return std::chrono::system_clock::time_point(std::chrono::milliseconds(1797094211042LL));
    };
  }
};

TEST(TrafficRecordTest, RowsAreCsvWithHexAndTextAndEvents) {
  TimeZone utc("UTC");
  Recorder r;
  ASSERT_EQ(r.record.Start(r.path), "");
  r.record.Event("COM1", "opened /dev/pts/3");
  r.record.Bytes("COM1", TrafficRecord::Direction::Tx, "QX_CMD#C7", 9);
  const char reply[] = {'Q', '\x06', ',', '"', '\xE9', '\r', '\n'};
  r.record.Bytes("COM1", TrafficRecord::Direction::Rx, reply, sizeof reply);
  r.record.Stop();
  EXPECT_EQ(FileText(r.path),
            "time,port,direction,hex,text\r\n"
            "2026-12-12T16:50:11.042+00:00,COM1,EVENT,,opened /dev/pts/3\r\n"
            "2026-12-12T16:50:11.042+00:00,COM1,TX,51 58 5F 43 4D 44 23 43 37,QX_CMD#C7\r\n"
            "2026-12-12T16:50:11.042+00:00,COM1,RX,51 06 2C 22 E9 0D 0A,"
            "\"Q<06>,\"\"\xC3\xA9<0D><0A>\"\r\n");
  EXPECT_TRUE(r.stops.empty());
}

TEST(TrafficRecordTest, TimeCarriesTheLocalOffset) {
  TimeZone zone("XYZ-05:30");
  EXPECT_EQ(TrafficRecord::TimeText(
                std::chrono::system_clock::time_point(std::chrono::milliseconds(1797094211042LL))),
            "2026-12-12T22:20:11.042+05:30");
  TimeZone west("XYZ+03");
  EXPECT_EQ(TrafficRecord::TimeText(
                std::chrono::system_clock::time_point(std::chrono::milliseconds(1797094211007LL))),
            "2026-12-12T13:50:11.007-03:00");
}

TEST(TrafficRecordTest, AFileThatCannotBeWrittenIsRefusedOrStopsTheRecordOnce) {
  Recorder r;
  // Refused at the start: a folder, a missing folder, a full device.
  EXPECT_NE(r.record.Start(r.dir.Path()), "");
  EXPECT_NE(r.record.Start(r.dir.Path() + "/missing/t.csv"), "");
  EXPECT_NE(r.record.Start("/dev/full").find("No space left on device"), std::string::npos);
  EXPECT_FALSE(r.record.Recording());

  // The file is removed while recording: the next flush stops the record.
  ASSERT_EQ(r.record.Start(r.path), "");
  ::unlink(r.path.c_str());
  r.record.Bytes("COM1", TrafficRecord::Direction::Tx, "A", 1);
  r.record.Flush();
  r.record.Flush();
  ASSERT_EQ(r.stops.size(), 1u);
  EXPECT_NE(r.stops[0].find("removed or replaced"), std::string::npos);
  EXPECT_FALSE(r.record.Recording());

  // The disk fills up (a file-size limit stands in for it): stopped once.
  ASSERT_EQ(r.record.Start(r.path), "");
  struct rlimit old;
  ::getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 8192;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::string block(1000, 'x');
  for (int i = 0; i < 20; ++i) {
    r.record.Bytes("COM1", TrafficRecord::Direction::Rx, block.data(), block.size());
    r.record.Flush();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(r.stops.size(), 2u);
  EXPECT_NE(r.stops[1].find("File too large"), std::string::npos) << r.stops[1];
  EXPECT_FALSE(r.record.Recording());
}

TEST(LinkStatsTest, CountsReturnsLossesAndRoundTrips) {
  using namespace std::chrono_literals;
  LinkStats stats;
  const auto t0 = LinkStats::Clock::time_point(100s);
  const std::string text = "Tavimo Evaluation Test";
  stats.Sent(text, t0);
  stats.Received(text.substr(0, 10), t0 + 30ms);  // in two pieces
  stats.Received(text.substr(10), t0 + 50ms);
  stats.Sent(text, t0 + 1s);  // lost: the next one returns first
  stats.Sent(text, t0 + 2s);
  stats.Received("noise" + text, t0 + 2s + 70ms);
  stats.Sent(text, t0 + 3s);
  stats.Received(text.substr(0, 5) + "#" + text.substr(6), t0 + 3s + 40ms);  // damaged
  EXPECT_EQ(stats.SentCount(), 4);
  EXPECT_EQ(stats.ReturnedCount(), 2);
  EXPECT_EQ(stats.LostCount(), 1);
  stats.Expire(t0 + 3s + LinkStats::kReturnWindow);  // the damaged one never completes
  EXPECT_EQ(stats.LostCount(), 2);
  EXPECT_DOUBLE_EQ(stats.LostPercent(), 50.0);
  EXPECT_DOUBLE_EQ(stats.LastRoundTripMs(), 70.0);
  EXPECT_DOUBLE_EQ(stats.WorstRoundTripMs(), 70.0);
  EXPECT_DOUBLE_EQ(stats.MedianRoundTripMs(), 60.0);
  EXPECT_EQ(stats.Csv(),
            "number,sent_ms,result,round_trip_ms\r\n"
            "1,0,returned,50.0\r\n"
            "2,1000,lost,\r\n"
            "3,2000,returned,70.0\r\n"
            "4,3000,lost,\r\n");
  stats.Reset();
  EXPECT_EQ(stats.SentCount(), 0);
  EXPECT_EQ(stats.Csv(), "number,sent_ms,result,round_trip_ms\r\n");
}

}  // namespace
