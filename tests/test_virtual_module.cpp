// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual module's behaviour on the wire, seen from the program's side
// of a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "virtual_module.h"

namespace {

using namespace std::chrono_literals;

// The program's end of the line, kept raw and simple.
class Line {
 public:
  // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal, so a
  // hang-up on it cannot send the test a signal.
  explicit Line(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {}
  ~Line() { ::close(fd_); }
  void Send(const std::string& bytes) {
    // The whole string must go out in one write. ASSERT_EQ inside a void helper only returns from
    // Send, so the calling test carries on after a short write.
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int fd_;
};

// The lambda's second argument is what the module has sent so far. The check is equality, not a
// prefix match, so any extra byte the module sends makes the wait fail.
bool SentEquals(VirtualModule& m, const std::string& expected) {
  return m.WaitUntil([&](const std::string&, const std::string& sent) { return sent == expected; });
}

bool CommandsDone(VirtualModule& m, size_t count) { return m.WaitForCommands(count); }

// One table row: the module's options, the command, the confirmation written straight after it,
// and the exact bytes the module must send back.
struct Exchange {
  const char* name;
  ModuleOptions options;
  std::string command;
  std::string confirmation;  // "ACK", or 0x06 in fast-acknowledge mode
  std::string answer;        // everything the module sends, in order
};

// Lets a row change only the fields it cares about. A captureless lambda converts to this function
// pointer.
ModuleOptions With(void (*change)(ModuleOptions&)) {
  ModuleOptions o;
  change(o);
  return o;
}

TEST(VirtualModule, Exchanges) {
  // Module memory starts with each address holding its own value, so reading 0x0A answers "0A" and
  // reading 0x0B answers "0B". The fast-ack answer is split into two literals because "\x060B"
  // would parse as one hex escape.
  const Exchange cases[] = {
      {"echo then nothing", {}, "QX_CMD#C3", "ACK", "QX_CMD#C3"},
      {"memory read", {}, "QX_CMD#L40A?", "ACK", "QX_CMD#L40A?0A"},
      {"version", {}, "QX_CMD#T3", "ACK", std::string("QX_CMD#T3") + ModuleProtocol::kVersion},
      {"baud query", {}, "QX_CMD#U?", "ACK", "QX_CMD#U?U4\r\n"},
      {"fast ack", With([](ModuleOptions& o) { o.fastAck = true; }), "QX_CMD#L40B?", "\x06",
       "\x06"
       "0B"},
      {"wrong fourth character", With([](ModuleOptions& o) {
         // The position counts from 1: the fourth character of QX_CMD#C3 becomes X, giving
         // QX_XMD#C3.
         o.wrongCharAt = 4;
         o.wrongChar = 'X';
       }),
       "QX_CMD#C3", "ACK", "QX_XMD#C3"},
      {"no echo", With([](ModuleOptions& o) { o.echo = false; }), "QX_CMD#C3", "ACK", ""},
      {"no reply", With([](ModuleOptions& o) { o.reply = ModuleOptions::Reply::None; }),
       "QX_CMD#L40A?", "ACK", "QX_CMD#L40A?"},
      {"short reply", With([](ModuleOptions& o) { o.reply = ModuleOptions::Reply::Short; }),
       "QX_CMD#L40A?", "ACK", "QX_CMD#L40A?0"},
      {"transmit only", With([](ModuleOptions& o) { o.type = ModuleOptions::Type::TS; }),
       "QX_CMD#L40A?", "ACK", ""},
      {"paced at 19200 baud", With([](ModuleOptions& o) {
         // Pacing the line must not change the bytes: the answer is the same echo plus "0C" as an
         // unpaced read would give.
         o.baud = 19200;
         o.latencyUs = 100;
       }),
       "QX_CMD#L40C?", "ACK", "QX_CMD#L40C?0C"},
  };
  // Each row gets a fresh module and line, so no fast-ack mode or memory write carries over to the
  // next row.
  for (const Exchange& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualModule module(c.options);
    Line line(module.PortPath());
    // The module takes bytes in order, so the confirmation may follow at once.
    line.Send(c.command);
    line.Send(c.confirmation);
    // Waits for the command to complete before comparing, since the answer may still trail the
    // confirmation.
    ASSERT_TRUE(CommandsDone(module, 1));
    EXPECT_TRUE(SentEquals(module, c.answer)) << module.Sent();
    // Received holds command and confirmation as one stream, even for rows where the module sends
    // nothing back.
    EXPECT_EQ(module.Received(), c.command + c.confirmation);
    EXPECT_EQ(module.Commands().at(0), c.command);
  }
}

TEST(VirtualModule, MemoryWritesAndModeChangesTakeEffectOnConfirmation) {
  VirtualModule module;
  Line line(module.PortPath());
  // As these tests use it, "L4" takes two hex digits of address, then either two hex digits of
  // value (a write) or "?" (a read). Here 0x7F goes to 0xF4.
  line.Send("QX_CMD#L4F47F");
  ASSERT_TRUE(SentEquals(module, "QX_CMD#L4F47F"));
  // Before "ACK" the address still holds its default, 0xF4.
  EXPECT_EQ(module.Memory(0xF4), 0xF4);  // not before "ACK"
  line.Send("ACK");
  ASSERT_TRUE(CommandsDone(module, 1));
  EXPECT_EQ(module.Memory(0xF4), 0x7F);

  // Command and "ACK" go in a single write. Once I7 is confirmed, FastAck() reports true.
  line.Send("QX_CMD#I7ACK");
  ASSERT_TRUE(CommandsDone(module, 2));
  EXPECT_TRUE(module.FastAck());
  // Clears the records so Sent starts empty and the check below sees only what the I8 exchange
  // sends.
  module.ClearRecords();
  line.Send("QX_CMD#I8");
  ASSERT_TRUE(SentEquals(module, "\x06"));  // no echo in fast-acknowledge mode
  line.Send("\x06");
  ASSERT_TRUE(CommandsDone(module, 3));
  EXPECT_FALSE(module.FastAck());
}

// A TS module carries out the confirmed write to 0x1D but sends no echo.
TEST(VirtualModule, TransmitOnlyModuleActsSilently) {
  ModuleOptions options;
  options.type = ModuleOptions::Type::TS;
  VirtualModule module(options);
  Line line(module.PortPath());
  line.Send("QX_CMD#L41D12ACK");
  ASSERT_TRUE(CommandsDone(module, 1));
  EXPECT_EQ(module.Memory(0x1D), 0x12);
  EXPECT_EQ(module.Sent(), "");
}

TEST(VirtualModule, FaultsCanHitOneCommandOnly) {
  ModuleOptions options;
  options.echo = false;
  // faultOnly limits echo = false to the second command, so the first and third are still echoed.
  options.faultOnly = 2;
  VirtualModule module(options);
  Line line(module.PortPath());
  line.Send("QX_CMD#C1ACK");
  line.Send("QX_CMD#C2");
  line.Send("QX_CMD#C3ACK");  // the second command got no echo and was dropped
  ASSERT_TRUE(module.WaitForCommands(2));
  EXPECT_EQ(module.Commands(), (std::vector<std::string>{"QX_CMD#C1", "QX_CMD#C3"}));
  EXPECT_TRUE(SentEquals(module, "QX_CMD#C1QX_CMD#C3"));
}

TEST(VirtualModule, UnconfirmedCommandIsDropped) {
  VirtualModule module;
  Line line(module.PortPath());
  // Address 0 would get 0x11, but this write is never confirmed.
  line.Send("QX_CMD#L40011");  // no "ACK": the next command replaces it
  line.Send("QX_CMD#L40022ACK");
  ASSERT_TRUE(CommandsDone(module, 1));
  EXPECT_EQ(module.Commands(), std::vector<std::string>{"QX_CMD#L40022"});
  // Only the confirmed write reached memory: 0x22, not 0x11.
  EXPECT_EQ(module.Memory(0), 0x22);
}

TEST(VirtualModule, UnknownCommandEndsWhenTheLineFallsQuiet) {
  ModuleOptions options;
  options.fastAck = true;
  VirtualModule module(options);
  Line line(module.PortPath());
  // Z is no command any other test sends. In fast-acknowledge mode the module still answers it
  // with a single 0x06.
  line.Send("QX_CMD#Z123");
  EXPECT_TRUE(SentEquals(module, "\x06"));
}

TEST(VirtualModule, RadioTextLoopsBackAndInjectedBytesArrive) {
  ModuleOptions options;
  options.loopback = true;
  VirtualModule module(options);
  Line line(module.PortPath());
  line.Send("40");
  ASSERT_TRUE(SentEquals(module, "40"));
  // The length is given explicitly because the injected bytes start with a zero byte, which would
  // end a plain literal.
  module.Inject(std::string("\0OK\r\n", 5));
  EXPECT_TRUE(SentEquals(module, std::string("40\0OK\r\n", 7)));
}

// Two runs with the same options must lose exactly the same text numbers, so the loss pattern
// repeats from one module to the next.
TEST(VirtualModule, FarStationLosesWholeTextsInAFixedSequence) {
  ModuleOptions options;
  options.lossPercent = 50;
  options.delayMs = 5;
  std::vector<int> lost[2];  // the numbers of the texts lost, per run
  for (auto& sequence : lost) {
    options.loopback = true;
    VirtualModule module(options);
    Line line(module.PortPath());
    for (int i = 1; i <= 20; ++i) {
      // Each text is "text" plus one digit, five bytes in all, which is why the check below
      // expects 5 × returned bytes.
      line.Send("text" + std::to_string(i % 10));
      ASSERT_TRUE(module.WaitForRadio(i));
      const VirtualModule::RadioCounts counts = module.Radio();
      // Texts go out one at a time, so the lost count grows by at most one per pass. A count above
      // the list's length means text i was lost.
      if (counts.lost > static_cast<int>(sequence.size())) sequence.push_back(i);
      // A text that comes back comes back whole.
      ASSERT_TRUE(module.WaitUntil([&](const std::string&, const std::string& sent) {
        return static_cast<int>(sent.size()) == 5 * counts.returned;
      }));
    }
    // With half the texts lost on average, 20 texts should lose some of them but not all.
    EXPECT_GT(sequence.size(), 0u);
    EXPECT_LT(sequence.size(), 20u);
  }
  EXPECT_EQ(lost[0], lost[1]);
}

TEST(VirtualModule, HangUpClosesTheLine) {
  VirtualModule module;
  // O_NONBLOCK keeps the open from waiting on the line.
  const int fd = ::open(module.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  module.HangUp();
  struct pollfd p = {fd, POLLIN, 0};
  // Within 5 s the hang-up must show on the program's side as POLLHUP.
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  ::close(fd);
}

}  // namespace
