// SPDX-License-Identifier: GPL-3.0-or-later
// Module memory access against the virtual module: the read-all loop, the
// write jobs for echoing and transmit-only modules, and their faults.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "common/message_boxes.h"
#include "main/gauge.h"
#include "main/radio_group.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "page_test.h"
#include "protocol/command_texts.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"
#include "wait.h"
#include "window_internals.h"

namespace {

// Fills the virtual module so that address a holds 255 - a, then drives the form's read-all loop,
// its write jobs and its blind write job, through buttons or the Start calls, and waits with
// JobDone until the job's timer stops. Each test then compares the commands the module got, the
// form's memory image, the log text and the one outcome box. Subclasses hand ModuleOptions to the
// base constructor to make the module leave a command unanswered, echo it wrongly or only receive.
// For example, address 0x20 holds 255 - 32 = 223, shown as "DF".
class MemoryTest : public PageTest {
 protected:
  explicit MemoryTest(const ModuleOptions& options = {}) : PageTest(options) {
    for (int a = 0; a < 256; ++a) module_.SetMemory(a, static_cast<uint8_t>(255 - a));
  }

  // The one box that tells how a write job ended, once it is shown.
  std::string OutcomeBox() {
    // Waits for the first box. If none comes, it returns a text that no expectation matches, so
    // the test fails and shows why.
    auto& boxes = setup_.env.boxes;
    if (!WaitFor([&] { return !boxes.Shown().empty(); })) return "(no box)";
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, kApplicationTitle);
    return boxes.Shown()[0].text;
  }
  std::string Slot(int a) { return ImageSlot(form_, static_cast<size_t>(a)); }
  // Starts a new line "\r\n0xNN\t" every 16 addresses and puts ", " after each byte. So the text
  // opens with "\r\n0x00\tFF, FE, " and the line for 0x10 opens with "EF".
  std::string ExpectedListing() {
    std::string text;
    for (int a = 0; a < 256; ++a) {
      if (a % 16 == 0) text += "\r\n0x" + Hex2(a) + "\t";
      text += Hex2(255 - a) + ", ";
    }
    return text;
  }
};

TEST_F(MemoryTest, ReadAllThenWriteAllRoundTrips) {
  ui_.Button7->click();  // "Get CC Regs": 10 ms ticks
  EXPECT_EQ(ReadAllTimer(form_)->interval(), 10);
  ASSERT_TRUE(JobDone(ReadAllTimer(form_)));
  EXPECT_EQ(MemAddressOf(form_), 256);
  EXPECT_FALSE(ReadAllTimer(form_)->isActive());
  EXPECT_EQ(ui_.Memo1->Text(), ExpectedListing());
  const auto reads = module_.Commands();
  ASSERT_EQ(reads.size(), 256u);
  for (int a = 0; a < 256; ++a) EXPECT_EQ(reads[a], commands::MemoryRead(a));
  EXPECT_EQ(Slot(0x20), "DF");

  // Zeroing the module first shows that the values written back come from the form's image and
  // were not left in the module.
  for (int a = 0; a < 256; ++a) module_.SetMemory(a, 0);
  ui_.Button1->click();  // "Write All E2"
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  // The 256 reads are still in the log, so the 256 writes follow them at index 256 + a.
  ASSERT_TRUE(module_.WaitForCommands(512));
  const auto writes = module_.Commands();
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(writes[256 + a], commands::MemoryWrite(a, Hex2(255 - a)));
    EXPECT_EQ(module_.Memory(a), 255 - a);
  }
}

class SilentReadTest : public MemoryTest {
 protected:
  // The 33rd command, the read of 0x20, gets no answer.
  SilentReadTest() : MemoryTest(SilentAt(0x20 + 1)) {}
};

TEST_F(SilentReadTest, ReadWithoutEchoWaitsTenTicksAndGoesOn) {
  ImageSlot(form_, 0x20) = "EE";  // the earlier text of the slot
  form_.StartReadAll(10);
  ASSERT_TRUE(JobDone(ReadAllTimer(form_)));
  EXPECT_EQ(ImageSlot(form_, 0x20), "EE");
  const std::string listing = ui_.Memo1->Text();
  EXPECT_NE(listing.find("\r\n0x20\tEE, "), std::string::npos) << listing;
  // Every address is asked once, in order, the silent one included; how
  // many reads a busy machine lets the module answer in time is not fixed.
  const std::string received = module_.Received();
  // A read command is 12 characters long, for example "QX_CMD#L40A?". Cutting 12 characters at
  // each "QX_CMD#L4" in the raw stream recovers every read that was sent, answered or not.
  std::vector<std::string> asked;
  for (size_t at = received.find("QX_CMD#L4"); at != std::string::npos;
       at = received.find("QX_CMD#L4", at + 1)) {
    asked.push_back(received.substr(at, 12));
  }
  std::vector<std::string> expected;
  for (int a = 0; a < 256; ++a) expected.push_back(commands::MemoryRead(a));
  EXPECT_EQ(asked, expected);
}

TEST_F(MemoryTest, WriteJobMovesTheProgressBarPerByteSent) {
  ImageSlot(form_, 29) = "12";
  ImageSlot(form_, 30) = "34";
  ui_.ProgressBar2->setMaximum(2);
  ui_.ProgressBar2->setValue(0);
  // Addresses 29 and 30 are 0x1D and 0x1E, which the expected commands carry after "QX_CMD#L4",
  // followed by the value.
  form_.StartWriteJob(29, 2);
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(2));
  EXPECT_EQ(module_.Commands(), (std::vector<std::string>{"QX_CMD#L41D12", "QX_CMD#L41E34"}));
  EXPECT_EQ(ui_.ProgressBar2->value(), 2);
  EXPECT_EQ(module_.Memory(29), 0x12);
  EXPECT_TRUE(setup_.env.boxes.Shown().empty());  // success stays silent
}

TEST_F(MemoryTest, EmptySlotIsSkippedAndSaidSo) {
  ImageSlot(form_, 40) = "AA";
  ImageSlot(form_, 42) = "CC";
  // Address 41 (0x29) has an empty slot, so only 40 and 42 go out, and the box counts 2 of 3.
  form_.StartWriteJob(40, 3);
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(2));
  EXPECT_EQ(module_.Commands(), (std::vector<std::string>{"QX_CMD#L428AA", "QX_CMD#L42ACC"}));
  EXPECT_EQ(module_.Received().find("(null)"), std::string::npos);
  EXPECT_NE(ui_.Memo2->Text().find("SKIPPED:\t0x29 holds no value\r\n"), std::string::npos);
  EXPECT_EQ(OutcomeBox(),
            "2 of 3 bytes confirmed by the module.\n\nNot confirmed: 0x29 (no value to write).");
}

class SecondByteSilentTest : public MemoryTest {
 protected:
  SecondByteSilentTest() : MemoryTest(SilentAt(2)) {}
};

TEST_F(SecondByteSilentTest, WriteJobStopsAfterTenTicksAtTheSilentByte) {
  // Addresses 88 to 91 are 0x58 to 0x5B. The second write, to 0x59, is sent but never answered. So
  // the bar counts two bytes sent while Commands lists only the first.
  for (int a = 88; a < 92; ++a) ImageSlot(form_, a) = "5A";
  ui_.ProgressBar2->setMaximum(4);
  ui_.ProgressBar2->setValue(0);
  form_.StartWriteJob(88, 4);
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  EXPECT_EQ(ui_.ProgressBar2->value(), 2);  // bytes sent, not bytes confirmed
  EXPECT_EQ(module_.Commands(), std::vector<std::string>{"QX_CMD#L4585A"});
  EXPECT_EQ(module_.Received().find("QX_CMD#L45A"), std::string::npos);  // third never sent
  EXPECT_EQ(OutcomeBox(),
            "1 of 4 bytes confirmed by the module.\n\nNot confirmed: 0x59 (no answer).\n\nNot "
            "sent: 0x5A to 0x5B (the job stopped).");
}

class WrongEchoTest : public MemoryTest {
 protected:
  // The expected box text shows the second command, the one for 0x59, coming back with a wrong
  // echo.
  static ModuleOptions WrongSecond() {
    ModuleOptions o;
    o.wrongCharAt = 5;
    o.faultOnly = 2;
    return o;
  }
  WrongEchoTest() : MemoryTest(WrongSecond()) {}
};

TEST_F(WrongEchoTest, WrongEchoSkipsThatByteAndTheJobGoesOn) {
  for (int a = 88; a < 91; ++a) ImageSlot(form_, a) = "5A";
  form_.StartWriteJob(88, 3);
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(2));
  EXPECT_EQ(module_.Commands(), (std::vector<std::string>{"QX_CMD#L4585A", "QX_CMD#L45A5A"}));
  EXPECT_EQ(OutcomeBox(),
            "2 of 3 bytes confirmed by the module.\n\nNot confirmed: 0x59 (echo mismatch).");
}

class BlindWriteTest : public MemoryTest {
 protected:
  BlindWriteTest() : MemoryTest(TransmitOnlyModule()) {}
};

TEST_F(BlindWriteTest, EachCommandIsFollowedByAnAck) {
  ui_.ModuleChooserGroup->setItemIndex(0);
  const int values[] = {0x40, 0x50, 0x60};
  // Addresses 208 to 210 are 0xD0 to 0xD2.
  for (int i = 0; i < 3; ++i) ImageSlot(form_, 208 + i) = Hex2(values[i]);
  form_.StartBlindWriteJob(208, 3);
  // Each ACK follows its command later, through its own timer, so the job counts as done only when
  // both timers have stopped.
  ASSERT_TRUE(WaitFor(
      [&] { return !BlindWriteTimer(form_)->isActive() && !DelayedAckTimer(form_)->isActive(); },
      5000));
  ASSERT_TRUE(module_.WaitForCommands(3));
  EXPECT_EQ(module_.Received(), "QX_CMD#L4D040ACKQX_CMD#L4D150ACKQX_CMD#L4D260ACK");
  EXPECT_EQ(ui_.Memo2->Text(),
            "SENT:\t\tQX_CMD#L4D040\r\nSENT:\t\tACK\r\nSENT:\t\tQX_CMD#L4D150\r\nSENT:\t\tACK\r\n"
            "SENT:\t\tQX_CMD#L4D260\r\nSENT:\t\tACK\r\n");
  EXPECT_EQ(module_.Memory(0xD2), 0x60);
  EXPECT_TRUE(setup_.env.boxes.Shown().empty());  // a blind job cannot know: it says nothing new
}

TEST_F(MemoryTest, ANewLoopEndsTheOneRunning) {
  // Starting the write job while the 50 ms read loop runs must stop that loop.
  form_.StartReadAll(50);
  ImageSlot(form_, 100) = "01";
  form_.StartWriteJob(100, 1);
  EXPECT_FALSE(ReadAllTimer(form_)->isActive());
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  EXPECT_TRUE(WaitFor([&] { return module_.Memory(100) == 1; }));
}

TEST_F(MemoryTest, SingleReadShowsTheValueInTheLog) {
  // Address 0x0A holds 255 - 10 = 245, which the log shows as "F5".
  ui_.Edit10->setText("0A");
  ui_.Button5->click();
  EXPECT_TRUE(WaitFor([&] {
    return ui_.Memo2->Text() ==
           "SENT:\t\tQX_CMD#L40A?\r\nRECEIVED:\tQX_CMD#L40A?\r\nSENT:\t\tACK\r\nRECEIVED:\tF5\r\n";
  })) << ui_.Memo2->Text();
  EXPECT_EQ(Slot(0x0A), "");  // the image is not changed
  ui_.Edit11->setText("77");
  // Writes the value in Edit11 to the address in Edit10.
  ui_.Button6->click();
  EXPECT_TRUE(WaitFor([&] { return module_.Memory(0x0A) == 0x77; }));
}

TEST(Gauge, ProgressIsHeldWithinItsRange) {
  TCGauge gauge;
  gauge.setMaxValue(120);
  // Values above the maximum are held at 120, and values below zero at 0.
  gauge.setProgress(130);
  EXPECT_EQ(gauge.Progress(), 120);
  gauge.setProgress(-5);
  EXPECT_EQ(gauge.Progress(), 0);
  QProgressBar bar;
  bar.setRange(0, 100);
  ShowProgress(&bar, -156);  // 256 bytes on a bar of 100: 0 until 100 remain
  EXPECT_EQ(bar.value(), 0);
  ShowProgress(&bar, 300);
  EXPECT_EQ(bar.value(), 100);
}

}  // namespace
