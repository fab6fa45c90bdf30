// SPDX-License-Identifier: GPL-3.0-or-later
// The status line's texts: jobs of each kind and ending, and the port's
// state as its tap reports it.
#include <gtest/gtest.h>

#include "core/status_text.h"

namespace {

// Builds a job result that starts at 0x58 and has an empty list of failed addresses; cases add
// failures themselves.
JobResult Job(JobKind kind, int count, int confirmed, int sent, JobEnd end) {
  JobResult job;
  job.kind = kind;
  job.first = 0x58;
  job.count = count;
  job.confirmed = confirmed;
  job.sent = sent;
  job.end = end;
  return job;
}

TEST(StatusTextTest, JobTexts) {
  JobResult failed = Job(JobKind::Write, 120, 116, 118, JobEnd::Silence);
  // Four unconfirmed addresses: the text names the first three and then "...".
  for (int a : {0x59, 0x5A, 0x5B, 0x5C}) failed.failed.emplace_back(a, NotConfirmed::Mismatch);
  const struct {
    JobResult job;
    bool running;
    std::string expected;
  } cases[] = {
      {Job(JobKind::Write, 120, 57, 58, JobEnd::Completed), true, "SET: 57 of 120 confirmed"},
      {Job(JobKind::Write, 120, 120, 120, JobEnd::Completed), false, "SET: 120 of 120 confirmed"},
      {failed, false,
       "SET: 116 of 120 confirmed, not confirmed: 0x59, 0x5A, 0x5B, ..., stopped: no answer"},
      {Job(JobKind::Write, 120, 3, 4, JobEnd::LineLost), false,
       "SET: 3 of 120 confirmed, stopped: line lost"},
      {Job(JobKind::Write, 120, 0, 0, JobEnd::NoPort), false,
       "SET: 0 of 120 confirmed, nothing sent: no port"},
      {Job(JobKind::BlindWrite, 120, 0, 120, JobEnd::Completed), false,
       "SET: 120 of 120 sent (a transmit-only module cannot confirm)"},
      {Job(JobKind::ReadAll, 256, 256, 256, JobEnd::Completed), false, "SET: 256 of 256 read"},
      {Job(JobKind::ReadAll, 256, 10, 11, JobEnd::TakenOver), false,
       "SET: 10 of 256 read, replaced by another job"},
  };
  // Every text starts with the given "SET" label. The wording depends on the kind of job: a write
  // counts "confirmed", a blind write counts "sent", and a read-all counts "read". The ending adds
  // "stopped:", "nothing sent:" or "replaced".
  for (const auto& c : cases) EXPECT_EQ(JobStatusText("SET", c.job, c.running), c.expected);
}

// Starts with the no-port hint; port events and the last command build the line in parts joined by
// " | ".
TEST(StatusTextTest, FollowsThePortAndTheLastCommand) {
  StatusLine line;
  EXPECT_EQ(line.Text(), "no port; choose one with File, Change RS232 Settings (Ctrl+R)");
  line.PortChanged("COM1", PortEvent::Opened, "/dev/ttyUSB0");
  line.PortChanged("COM1", PortEvent::Configured, "19200 8N1 NONE");
  line.CommandEnded({"QX_CMD#C7\r", CommandEnd::Confirmed});
  // The carriage return in the command is shown as "<0D>".
  EXPECT_EQ(line.Text(), "COM1 -> /dev/ttyUSB0, open, 19200 8N1 NONE | QX_CMD#C7<0D>: ACK");
  // Only events for the open port's name change the line, so this COM4 event is ignored.
  line.PortChanged("COM4", PortEvent::Closed, "");  // another port: no change
  line.PortChanged("COM1", PortEvent::LineLost, "Input/output error");
  line.SetRecording("/tmp/t.csv");
  // A lost line replaces the port part but keeps the last command, and a recording is added as a
  // last part.
  EXPECT_EQ(line.Text(), "COM1: line lost | QX_CMD#C7<0D>: ACK | recording to /tmp/t.csv");
  line.PortChanged("COM1", PortEvent::Closed, "");
  line.PortChanged("COM3", PortEvent::Failed, "No such device");
  // The failure reason is shown starting lowercase ("No such device" becomes "no such device"),
  // followed by the hint about choosing a port.
  EXPECT_EQ(line.Text(),
            "COM3: failed: no such device; choose a port with File, Change RS232 Settings "
            "(Ctrl+R) | QX_CMD#C7<0D>: ACK | recording to /tmp/t.csv");
}

}  // namespace
