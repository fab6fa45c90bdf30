// SPDX-License-Identifier: GPL-3.0-or-later
// WindowReports: shows what the module core reports in the window: the
// read-all listing in Memo1 and the write jobs' progress in ProgressBar2
// and CGauge3, and a write job that ends with bytes the module did not
// confirm, in one message box.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "core/module_events.h"

class QProgressBar;
class QWidget;
class StatusDisplay;
class TCGauge;
class TextMemo;
class TrafficRecordItem;

// What the reports update, handed over once the window has made them, and
// the core's transaction lock, which guards the programmer.
struct ReportTargets {
  std::mutex& coreLock;
  QWidget& window;                         // the owner of the box, on the main thread
  TextMemo& listing;                       // Memo1
  QProgressBar& progress;                  // ProgressBar2
  TCGauge& gauge;                          // CGauge3
  StatusDisplay& status;                   // the status line
  TrafficRecordItem& record;               // flushed at the end of a job
  std::function<QString()> actionCaption;  // the button whose handler runs now
  // Told on the main thread, after the reports, of each command's and each
  // job's end that no programmer took (the production record's page writes).
  std::function<void(const CommandReport&)> commandEnded;
  std::function<void(const JobResult&)> jobEnded;
};

class WindowReports final : public ModuleEvents {
 public:
  // The reports go nowhere until ShowIn() gives them their targets: the
  // core reports nothing before the window has made them. Main thread, once.
  void ShowIn(ReportTargets targets);

  // Any thread, the lock held: taken to the status line.
  void CommandEnded(const CommandReport& report) override;
  void JobStarted(JobKind kind, int first, int count) override;
  void ByteConfirmed(JobKind kind, int address) override;
  void ByteNotConfirmed(JobKind kind, int address, NotConfirmed why) override;

  void ListingCleared() override;
  void Listed(const std::string& text) override;
  void WriteProgress(JobKind kind, int remaining) override;
  // Any thread: the box is shown on the main thread.
  void JobFinished(const JobResult& result) override;
  void NothingSent() override;
  // Main thread: handed to the programmer, which may wait for it.
  void DelayedAckSent() override;

  // While a profile is saved or applied, its programmer sees the command and
  // byte reports too, and says the outcome itself: the window's box for
  // unconfirmed bytes stays away. Main thread; nullptr ends it.
  void SetProgrammer(ModuleEvents* programmer);

 private:
  ModuleEvents* Programmer() const { return programmer_; }  // the core's lock held

  std::unique_ptr<ReportTargets> to_;   // set once, before any report
  ModuleEvents* programmer_ = nullptr;  // guarded by to_->coreLock
};
