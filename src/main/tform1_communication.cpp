// SPDX-License-Identifier: GPL-3.0-or-later
// The Communication Mode page: the text link test.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "common/convert.h"
#include "main/module_text.h"
#include "main/tform1.h"
#include "main/tform1_pages.h"
#include "main/tools/hex_view_item.h"
#include "main/tools/link_test_tool.h"
#include "main/tools/window_tools.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"

namespace {

void Paint(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

}  // namespace

void SetUpCommunicationPage(Ui::TForm1& ui) {
  Paint(ui.Edit20, QColor(0, 0, 128));  // navy
  Paint(ui.Label65, Qt::red);
  Paint(ui.Label69, QColor(0, 128, 0));  // green
  // Echo mode is off; the count shows all the same until the box first changes.
  for (QWidget* echoOnly :
       {static_cast<QWidget*>(ui.Label67), static_cast<QWidget*>(ui.Button42),
        static_cast<QWidget*>(ui.Button41), static_cast<QWidget*>(ui.RichEdit2)}) {
    echoOnly->hide();
  }
  ui.CheckBox2->hide();  // nothing in the program shows it
}

void TForm1::Edit20Change() { ui->Label65->setText(QString::number(ui->Edit20->text().size())); }

// "Send Text"
void TForm1::BitBtn6Click() {
  if (!Comms) return;
  if (tools_->hexView->EscapesBox()->isChecked()) {
    // Typed with hex escapes: every byte goes, a zero byte too.
    const std::string bytes = tools_->hexView->Bytes(ui->Edit20->text());
    tools_->linkTest->Sending(bytes);
    Comms->WriteBytes(bytes);
    return;
  }
  const std::string text = ModuleText(ui->Edit20->text());
  tools_->linkTest->Sending(text);  // the link test's statistics
  Comms->WriteText(text);
}

void TForm1::Timer8Timer() {
  if (!Showing(ui->TabSheet2) || !ui->CheckBox5->isChecked()) return;
  try {
    BitBtn6Click();
  } catch (...) {
    ui->CheckBox5->setChecked(false);  // a text that cannot be sent is said once, not each second
    throw;
  }
}

// A tick sends only with "Transmit 1/Second" ticked on Communication Mode, so
// the timer runs only then and an idle window is never woken. Armed again, its
// first tick keeps the link test's once-a-second rhythm.
void TForm1::ArmLinkTestTimer() {
  const bool sends = ui->CheckBox5->isChecked() && Showing(ui->TabSheet2);
  if (!sends) {
    Timer8->stop();
    Timer8->setInterval(1000);
    return;
  }
  if (Timer8->isActive()) return;
  Timer8->start(tools_->linkTest->ToNextSecond());
}

void TForm1::CheckBox4Click() {
  const bool echo = ui->CheckBox4->isChecked();
  QRect window = ui->RichEdit1->geometry();
  if (echo) {
    ui->RichEdit1->Clear();
    window.setHeight(64);
    ui->CheckBox5->setChecked(false);
  } else {
    window.setHeight(345);
  }
  ui->RichEdit1->setGeometry(window);
  ui->CheckBox5->setEnabled(!echo);
  for (QWidget* echoOnly :
       {static_cast<QWidget*>(ui->Button42), static_cast<QWidget*>(ui->Label67),
        static_cast<QWidget*>(ui->Label68), static_cast<QWidget*>(ui->Label69),
        static_cast<QWidget*>(ui->Button41), static_cast<QWidget*>(ui->RichEdit2)}) {
    echoOnly->setVisible(echo);
  }
}

void TForm1::RichEdit1Change() {
  // Looked at in place: a copy of the whole window on every change would
  // cost more the longer the window grows, outside echo mode for nothing.
  if (ui->RichEdit1->Text().empty() || !ui->CheckBox4->isChecked()) return;
  const std::string text = ui->RichEdit1->Text();  // kept: the window is emptied next
  ui->RichEdit1->Clear();                          // runs this handler again, which stops above
  if (Comms) Comms->WriteText(text);
  // Lines as the window shows them: text without line ends wraps and fills it too.
  if (ui->RichEdit2->ShownLineCount() > 12) ui->RichEdit2->Clear();
  ui->RichEdit2->Append(text);
  ui->Label69->setText(QString::number(StrToInt(ui->Label69->text().toStdString()) + 1));
}

// "Clear RX Window"
void TForm1::Button28Click() { ui->RichEdit1->Clear(); }

// "Clear ECHO Window"
void TForm1::Button41Click() { ui->RichEdit2->Clear(); }

// "Reset Count"
void TForm1::Button42Click() { ui->Label69->setText(QStringLiteral("0")); }
