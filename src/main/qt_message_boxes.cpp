// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "main/focus_return.h"

namespace {

// Error shows as Critical. None, and any value not listed, show no icon.
QMessageBox::Icon ToQt(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information:
      return QMessageBox::Information;
    case BoxIcon::Warning:
      return QMessageBox::Warning;
    case BoxIcon::Error:
      return QMessageBox::Critical;
    case BoxIcon::Question:
      return QMessageBox::Question;
    case BoxIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

BoxResult ShowNow(const QString& caption, const QString& text, BoxIcon icon, BoxButtons buttons) {
  // Ok gets a single button. Both yes/no kinds get Yes and No.
  const auto qtButtons =
      buttons == BoxButtons::Ok ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No;
  QMessageBox box(ToQt(icon), caption, text, qtButtons, BoxOwnerWindow());
  // Only YesNoDefaultNo makes No the default and Escape button, so Enter or Escape answers No.
  if (buttons == BoxButtons::YesNoDefaultNo) {
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  }
  const int answer = box.exec();
  // An Ok box reports Ok however it was closed.
  if (buttons == BoxButtons::Ok) return BoxResult::Ok;
  // Any answer but Yes counts as No.
  return answer == QMessageBox::Yes ? BoxResult::Yes : BoxResult::No;
}

}  // namespace

BoxResult QtMessageBoxes::Show(const std::string& caption, const std::string& text, BoxIcon icon,
                               BoxButtons buttons) {
  // Caption and text are decoded from the local 8-bit encoding.
  const QString qCaption = QString::fromLocal8Bit(caption.c_str());
  // A lone CR breaks the line in the program's own texts; Qt wants LF.
  QString qText = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
  // CRLF is replaced first, so that it becomes one LF rather than two.
  qText.replace(QLatin1String("\r\n"), QLatin1String("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'))
      .replace(QChar(0), QLatin1String("<00>"));  // a NUL from a file must not cut the text short
  // On the main thread the box is shown modally and its real answer is returned.
  if (QThread::currentThread() == qApp->thread()) return ShowNow(qCaption, qText, icon, buttons);
  // From another thread the box is queued to the application object. Its strings are captured by
  // copy, and its answer is discarded.
  QMetaObject::invokeMethod(
      qApp, [=] { ShowNow(qCaption, qText, icon, buttons); }, Qt::QueuedConnection);
  // The caller gets a fixed answer at once: Ok, or No for a question.
  return buttons == BoxButtons::Ok ? BoxResult::Ok : BoxResult::No;
}
