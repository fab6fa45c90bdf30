#include "main/window_reports.h"

#include <QMetaObject>
#include <QProgressBar>

#include "common/message_boxes.h"
#include "core/job_outcome.h"
#include "main/gauge.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "ui_tform1.h"

void WindowReports::ListingCleared() { form_.ui->Memo1->Clear(); }

void WindowReports::Listed(const std::string& text) { form_.ui->Memo1->Append(text); }

void WindowReports::WriteProgress(JobKind kind, int remaining) {
  // The displays count bytes sent; a value outside a display's range shows
  // as its nearest end.
  Ui::TForm1& ui = *form_.ui;
  ShowProgress(ui.ProgressBar2, ui.ProgressBar2->maximum() - remaining);
  if (kind == JobKind::Write) ui.CGauge3->setProgress(ui.CGauge3->MaxValue() - remaining);
}

void WindowReports::JobFinished(const JobResult& result) {
  const std::string text = UnconfirmedBytesText(result);
  if (text.empty()) return;  // success stays silent
  QMetaObject::invokeMethod(
      &form_, [text] { Boxes().Show(kApplicationTitle, text, BoxIcon::Warning, BoxButtons::Ok); },
      Qt::QueuedConnection);
}

void WindowReports::NothingSent() {
  Boxes().Show(kApplicationTitle, kNothingSentText, BoxIcon::Warning, BoxButtons::Ok);
}
