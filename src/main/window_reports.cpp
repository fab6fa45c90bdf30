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
#include "main/tform1.h"
#include "main/tools/traffic_record_item.h"
#include "main/tools/window_tools.h"
#include "ui_tform1.h"

void WindowReports::SetProgrammer(ModuleEvents* programmer) {
  std::lock_guard<std::mutex> lock(form_.Core().Transaction.Lock);
  programmer_ = programmer;
}

void WindowReports::CommandEnded(const CommandReport& report) {
  if (ModuleEvents* programmer = Programmer()) programmer->CommandEnded(report);
  form_.Tools().status->Post([report](StatusLine& line) { line.CommandEnded(report); });
}

void WindowReports::JobStarted(JobKind kind, int first, int count) {
  // Main thread, in the handler that started the job: its button names it.
  QString caption = form_.ActionCaption();
  if (caption.isEmpty()) caption = QStringLiteral("Memory job");
  form_.Tools().status->Post([label = caption.toStdString(), kind, first, count](StatusLine& line) {
    line.JobStarted(label, kind, first, count);
  });
}

void WindowReports::ByteConfirmed(JobKind kind, int address) {
  if (ModuleEvents* programmer = Programmer()) programmer->ByteConfirmed(kind, address);
  form_.Tools().status->Post([](StatusLine& line) { line.ByteConfirmed(); });
}

void WindowReports::ByteNotConfirmed(JobKind kind, int address, NotConfirmed why) {
  if (ModuleEvents* programmer = Programmer()) programmer->ByteNotConfirmed(kind, address, why);
  form_.Tools().status->Post(
      [address, why](StatusLine& line) { line.ByteNotConfirmed(address, why); });
}

void WindowReports::ListingCleared() { form_.ui->Memo1->Clear(); }

void WindowReports::Listed(const std::string& text) { form_.ui->Memo1->Append(text); }

void WindowReports::WriteProgress(JobKind kind, int remaining) {
  // The displays count bytes sent; a value outside a display's range shows
  // as its nearest end.
  Ui::TForm1& ui = *form_.ui;
  ShowProgress(ui.ProgressBar2, ui.ProgressBar2->maximum() - remaining);
  if (kind == JobKind::Write) ui.CGauge3->setProgress(ui.CGauge3->MaxValue() - remaining);
  form_.Tools().status->Post([remaining](StatusLine& line) { line.WriteProgress(remaining); });
}

void WindowReports::JobFinished(const JobResult& result) {
  form_.Tools().record->Record().Flush();  // the record holds the whole job
  form_.Tools().status->Post([result](StatusLine& line) { line.JobFinished(result); });
  if (ModuleEvents* programmer = Programmer()) return programmer->JobFinished(result);
  const std::string text = UnconfirmedBytesText(result);
  if (text.empty()) return;  // success stays silent
  QMetaObject::invokeMethod(
      &form_, [text] { Boxes().Show(kApplicationTitle, text, BoxIcon::Warning, BoxButtons::Ok); },
      Qt::QueuedConnection);
}

void WindowReports::NothingSent() {
  Boxes().Show(kApplicationTitle, kNothingSentText, BoxIcon::Warning, BoxButtons::Ok);
}

void WindowReports::DelayedAckSent() {
  if (ModuleEvents* programmer = programmer_) programmer->DelayedAckSent();  // set on this thread
}
