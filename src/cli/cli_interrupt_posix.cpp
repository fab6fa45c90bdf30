// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "cli/cli_interrupt.h"

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnSignal(int signal) {
  const int savedErrno = errno;
  if (g_signal == 0) g_signal = signal;
  const char byte = 1;
  // The pipe does not block: a full pipe already wakes the reader.
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = savedErrno;
}

void Catch(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

// Output that is gone (a reader that went away: `daxo-cli ... | head`) is
// no reason to die in the middle of a command: writes then fail with EPIPE,
// and while an operation runs the signal stops it after its command in
// flight, as Ctrl-C does. Set from the program's start.
const bool g_brokenPipesIgnored = [] {
  Catch(SIGPIPE, SIG_IGN, 0);
  return true;
}();

}  // namespace

CliInterrupt::CliInterrupt(std::function<void(int signal)> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)) {
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // signals keep their default
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (handled_ || g_signal == 0) return;
    handled_ = true;
    onInterrupt_(g_signal);
  });
  // SA_RESETHAND: a second signal takes its default action, ending the
  // program. A hang-up (the terminal closed, the session ended) stops as
  // SIGTERM does; SIGPIPE is never let end the program.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) Catch(signal, &OnSignal, SA_RESETHAND | SA_RESTART);
  Catch(SIGPIPE, &OnSignal, SA_RESTART);
}

CliInterrupt::~CliInterrupt() {
  if (!notifier_) return;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) Catch(signal, SIG_DFL, 0);
  Catch(SIGPIPE, SIG_IGN, 0);
  (void)g_brokenPipesIgnored;
  notifier_.reset();
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

int CliInterrupt::Signal() const { return g_signal; }

const char* CliInterrupt::Name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "a signal";
  }
}
