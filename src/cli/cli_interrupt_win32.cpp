// SPDX-License-Identifier: GPL-3.0-or-later
// CliInterrupt on Windows: Ctrl-C and Ctrl-Break (or the console closing)
// reach a handler that the system runs on a thread of its own. It notes the
// event and posts the callback to the main thread's event loop; a second
// event gets the default handling, which ends the program at once.
#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>  // a member of the class, unused here
#include <atomic>
#include <csignal>

#include "cli/cli_interrupt.h"

namespace {

std::atomic<int> g_signal{0};
std::function<void()> g_deliver;  // main thread only

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int none = 0;
  if (!g_signal.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGTERM))
    return FALSE;  // the second: the default handler ends the program
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        if (g_deliver) g_deliver();
      },
      Qt::QueuedConnection);
  return TRUE;
}

}  // namespace

CliInterrupt::CliInterrupt(std::function<void(int signal)> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)) {
  g_deliver = [this] {
    if (handled_) return;
    handled_ = true;
    onInterrupt_(g_signal.load());
  };
  ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

CliInterrupt::~CliInterrupt() {
  ::SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
  g_deliver = nullptr;
}

int CliInterrupt::Signal() const { return g_signal.load(); }

const char* CliInterrupt::Name(int signal) {
  return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "a signal";
}
