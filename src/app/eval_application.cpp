#include "app/eval_application.h"

#include <exception>

#include "common/message_boxes.h"

EvalApplication::EvalApplication(int& argc, char** argv) : QApplication(argc, argv) {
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
