// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/window_reports.h"

#include <QMetaObject>
#include <QProgressBar>
#include <mutex>

#include "common/message_boxes.h"
#include "core/job_outcome.h"
#include "main/gauge.h"
#include "main/status_display.h"
#include "main/text_memo.h"
#include "main/tools/traffic_record_item.h"

void WindowReports::ShowIn(ReportTargets targets) {
  // Kept on the heap so its address stays fixed: the queued lambdas below capture to_.get() rather
  // than a copy of the targets.
  to_ = std::make_unique<ReportTargets>(std::move(targets));
}

void WindowReports::SetProgrammer(ModuleEvents* programmer) {
  // Uses the core's transaction lock from the targets, so ShowIn() must have run first; reports on
  // other threads read programmer_ under that same lock.
  std::lock_guard<std::mutex> lock(to_->coreLock);
  programmer_ = programmer;
}

void WindowReports::CommandEnded(const CommandReport& report) {
  // Read once, so the programmer that took the report is also the one that decides below whether
  // the window hears of it.
  ModuleEvents* programmer = Programmer();
  if (programmer) programmer->CommandEnded(report);
  to_->status.Post([report](StatusLine& line) { line.CommandEnded(report); });
  // The status line hears of every command, but the window's commandEnded only of those no
  // programmer took, and later, queued to the window's thread with its own copy of the report.
  if (programmer) return;
  QMetaObject::invokeMethod(
      &to_->window, [to = to_.get(), report] { to->commandEnded(report); }, Qt::QueuedConnection);
}

void WindowReports::JobStarted(JobKind kind, int first, int count) {
  // Main thread, in the handler that started the job: its button names it.
  QString caption = to_->actionCaption();
  // Falls back to a generic label when no button handler supplies a caption.
  if (caption.isEmpty()) caption = QStringLiteral("Memory job");
  to_->status.Post([label = caption.toStdString(), kind, first, count](StatusLine& line) {
    line.JobStarted(label, kind, first, count);
  });
}

void WindowReports::ByteConfirmed(JobKind kind, int address) {
  if (ModuleEvents* programmer = Programmer()) programmer->ByteConfirmed(kind, address);
  to_->status.Post([](StatusLine& line) { line.ByteConfirmed(); });
}

void WindowReports::ByteNotConfirmed(JobKind kind, int address, NotConfirmed why) {
  if (ModuleEvents* programmer = Programmer()) programmer->ByteNotConfirmed(kind, address, why);
  to_->status.Post([address, why](StatusLine& line) { line.ByteNotConfirmed(address, why); });
}

void WindowReports::ListingCleared() { to_->listing.Clear(); }

void WindowReports::Listed(const std::string& text) { to_->listing.Append(text); }

void WindowReports::WriteProgress(JobKind kind, int remaining) {
  // The displays count bytes sent; a value outside a display's range shows
  // as its nearest end.
  ShowProgress(&to_->progress, to_->progress.maximum() - remaining);
  // Only write jobs move the gauge, against its own maximum; with a progress maximum of 80 and 30
  // bytes remaining the bar shows 50.
  if (kind == JobKind::Write) to_->gauge.setProgress(to_->gauge.MaxValue() - remaining);
  to_->status.Post([remaining](StatusLine& line) { line.WriteProgress(remaining); });
}

void WindowReports::JobFinished(const JobResult& result) {
  // Flushed before the end is reported anywhere, so whoever reacts to it finds the record
  // complete.
  to_->record.Record().Flush();  // the record holds the whole job
  to_->status.Post([result](StatusLine& line) { line.JobFinished(result); });
  // A programmer takes the outcome itself, so neither jobEnded nor the box follows.
  if (ModuleEvents* programmer = Programmer()) return programmer->JobFinished(result);
  QMetaObject::invokeMethod(
      &to_->window,
      [to = to_.get(), result] {
        to->jobEnded(result);
        const std::string text = UnconfirmedBytesText(result);
        if (text.empty()) return;  // success stays silent
        Boxes().Show(kApplicationTitle, text, BoxIcon::Warning, BoxButtons::Ok);
      },
      Qt::QueuedConnection);
}

void WindowReports::NothingSent() {
  // Shown at once on the calling thread, whether or not a programmer is set.
  Boxes().Show(kApplicationTitle, kNothingSentText, BoxIcon::Warning, BoxButtons::Ok);
}

void WindowReports::DelayedAckSent() {
  // Only the programmer hears of it; without one nothing happens.
  if (ModuleEvents* programmer = programmer_) programmer->DelayedAckSent();  // set on this thread
}
