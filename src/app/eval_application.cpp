// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/eval_application.h"

#include <QThreadPool>
#include <exception>

#include "app/platform_start.h"
#include "common/message_boxes.h"

EvalApplication::EvalApplication(int& argc, char** argv)
    : QApplication(StartPlatformSetUp(argc), argv) {
  FinishPlatformSetUp();
  // The toolkit scales and draws large images on its global thread pool,
  // whose threads would each wake to end 30 s after the last paint. They
  // stay parked instead, so that nothing wakes a program left alone.
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  // The title is the application's name, which is also its display name.
  // A display name of its own would make X11 window managers show it after
  // every title ("System Change — DAXO …"); titles stay the captions given.
  setApplicationName(QString::fromLatin1(kApplicationTitle));
  setProperty("HelpFile", QString::fromLatin1(kHelpFile));
}

bool EvalApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
  }
  return false;
}
