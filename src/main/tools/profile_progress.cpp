// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/profile_progress.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <algorithm>

namespace {
constexpr int kTitleBarButtons = 160;  // the window's icon and its three buttons
}  // namespace

ProfileProgress::ProfileProgress(QWidget* parent, const QString& title)
    : dialog_(parent), bar_(new QProgressBar(&dialog_)) {
  dialog_.setObjectName(QStringLiteral("ProfileProgress"));
  dialog_.setWindowTitle(title);
  // Wide enough that the title bar shows the whole title beside its buttons
  // (a bold, slightly larger title font, as window managers use).
  QFont titleFont = dialog_.font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarButtons;
  dialog_.setMinimumWidth(std::max(dialog_.sizeHint().width(), titleWidth));
  dialog_.setWindowModality(Qt::WindowModal);  // the window waits; its timers go on
  dialog_.setMinimumDuration(0);
  dialog_.setAutoClose(false);
  dialog_.setAutoReset(false);
  dialog_.setBar(bar_);
  dialog_.setLabelText(QStringLiteral("Starting..."));
}

void ProfileProgress::Attach(ModuleProgrammer& programmer) {
  QObject::connect(&dialog_, &QProgressDialog::canceled, [&programmer] { programmer.Cancel(); });
  dialog_.show();
}

void ProfileProgress::Progress(const std::string& stage, int done, int total) {
  static const std::pair<const char*, const char*> kWords[] = {
      {"read", "Reading"}, {"write", "Writing"}, {"verify", "Verifying"}};
  QString verb = QString::fromStdString(stage);
  for (const auto& [name, word] : kWords)
    if (stage == name) verb = QString::fromLatin1(word);
  // The bar itself: the dialog's setValue runs the event loop when the
  // dialog is modal, and this is called from the programmer's own reports.
  bar_->setMaximum(total);
  bar_->setValue(done);
  dialog_.setLabelText(QStringLiteral("%1: %2 of %3 bytes").arg(verb).arg(done).arg(total));
}
