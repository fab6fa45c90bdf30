// SPDX-License-Identifier: GPL-3.0-or-later
// Receive routing and the activity log: the receive hooks collect what the
// ports receive, and the flushes show it on the page that is showing.
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <chrono>

#include "common/convert.h"
#include "main/log_menu.h"
#include "main/log_view.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "main/tools/window_tools.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"

namespace {

// What the flush writes back while the second port is open: a number comes
// back one higher (40 gives 41, 1.5 gives 2.5), any other text unchanged.
std::string Answer(const std::string& text) {
  double number;
  return TryStrToFloat(text, &number) ? FloatToStr(number + 1) : text;
}

// Where the received bytes of a log entry start, or npos when it holds
// none: a collected text, or the echo a command transaction logged
// ("RECEIVED:\t" and the characters; not the words of a fast ACK).
size_t ReceivedBytesAt(const LogEntry& entry) {
  if (entry.FromLine()) return 0;
  const std::string prefix = ReceivedText::kReceivedPrefix;
  if (entry.Text.rfind(prefix, 0) != 0 || entry.Text == prefix + "'0x06' (FAST ACK)")
    return std::string::npos;
  return prefix.size();
}

// The countdown timer is armed for the whole quiet gap, not for each tick:
// the main thread wakes once per gap while a stream flows (received_text.h).
void StartCountdown(QTimer* timer) {
  if (!timer->isActive()) timer->start(ReceivedText::kQuietGap);  // a running one keeps its time
}

}  // namespace

void TForm1::RunOnMainThread(std::function<void()> work) {
  if (QThread::currentThread() == thread()) {
    work();
  } else {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
  }
}

void TForm1::Receive(ReceivedText& rx, QTimer* countdown, void (TForm1::*flush)(), const char* data,
                     int length) {
  if (length <= 0) return;
  bool flushNow = false;
  if (rx.AddReceived(data, length, &flushNow)) {
    RunOnMainThread([countdown] { StartCountdown(countdown); });
  }
  if (flushNow) RunOnMainThread([this, flush] { (this->*flush)(); });
}

void TForm1::RxHook(const char* data, int length) {
  if (TForm1* form = Form1)
    form->Receive(form->Rx1, form->Timer5, &TForm1::FlushPort1, data, length);
}

void TForm1::LogLine(const char* data, int length) {
  TForm1* form = Form1;
  if (!form || length <= 0) return;
  form->Rx1.AddLine(data, length);
  form->RunOnMainThread([form] { form->FlushPort1(); });
}

void TForm1::RxHook2(const char* data, int length) {
  if (TForm1* form = Form1)
    form->Receive(form->Rx2, form->Timer7, &TForm1::FlushPort2, data, length);
}

void TForm1::Timer5Timer() { CountDown(Rx1, Timer5, &TForm1::FlushPort1); }

void TForm1::Timer7Timer() { CountDown(Rx2, Timer7, &TForm1::FlushPort2); }

void TForm1::CountDown(ReceivedText& rx, QTimer* countdown, void (TForm1::*flush)()) {
  std::chrono::milliseconds wait{};
  if (!rx.CountDownTo(&wait)) {
    countdown->start(wait);  // bytes came meanwhile: the rest of the gap from the last one
    return;
  }
  countdown->stop();
  (this->*flush)();
}

bool TForm1::Showing(const QWidget* page) const {
  return ui->PageControl1->currentWidget() == page;
}

// Pages are known by their widget, not their caption. On any page not
// named here an entry is dropped, not kept for later.
void TForm1::FlushPort1() {
  for (const LogEntry& entry : Rx1.TakeEntries()) {
    if (Showing(ui->Settings) && ui->PageControl2->currentWidget() == ui->TabSheet5) {
      const size_t at = ReceivedBytesAt(entry);
      if (at == std::string::npos) {
        ui->Memo2->Append(entry.Prefix + entry.Text + "\r\n");
      } else {
        ui->Memo2->AppendReceived(entry.Prefix + entry.Text.substr(0, at), entry.Text.substr(at),
                                  "\r\n");
      }
    }
    if (Showing(ui->TabSheet1)) ui->Memo1->Append(entry.Prefix + entry.Text + "\r\n");
    // Only what came from the line reaches the receive window, which may echo
    // it: the program's own log lines never go back on the wire.
    if (Showing(ui->TabSheet2) && entry.FromLine()) {
      ui->RichEdit1->AppendReceived("", entry.Text,
                                    "");  // its change handler runs before the answer
      if (Comms2 && Comms) Comms->WriteText(Answer(entry.Text));
    }
  }
}

void TForm1::FlushPort2() {
  for (const LogEntry& entry : Rx2.TakeEntries()) {
    if (!Showing(ui->TabSheet2)) continue;
    ui->RichEdit2->AddLine(entry.Prefix + entry.Text);
    if (Comms2) Comms2->WriteText(Answer(entry.Text));
  }
}

void TForm1::Memo2Change() {
  // "Follow New Text" (on unless the user turned it off in the log's menu).
  if (tools_->logMenu->Follow()) ui->Memo2->MoveCaretToEnd();
}

void TForm1::Memo2DblClick() { ui->Memo2->Clear(); }
