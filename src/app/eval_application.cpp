#include "app/eval_application.h"

#include <fontconfig/fontconfig.h>

#include <QThreadPool>
#include <exception>
#include <thread>

#include "common/message_boxes.h"

namespace {

// Reading the system's font rules and font lists takes about a quarter of
// the start-up's work, and the first text laid out waits for it. A thread
// of its own reads them while the toolkit connects to the display; the
// library keeps what it read, so the toolkit's own call finds it ready.
// Never destroyed: a toolkit that ends the process while connecting must
// not meet a thread object that still runs.
std::thread& FontConfigReader() {
  static auto* reader = new std::thread;
  return *reader;
}

int& StartReadingFontConfig(int& argc) {
  FontConfigReader() = std::thread([] { FcInit(); });
  return argc;
}

}  // namespace

EvalApplication::EvalApplication(int& argc, char** argv)
    : QApplication(StartReadingFontConfig(argc), argv) {
  FontConfigReader().join();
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
