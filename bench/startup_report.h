// SPDX-License-Identifier: GPL-3.0-or-later
// What a start-up child prints once its window is shown and painted: the
// milliseconds since the parent's clock reading at the spawn, and the peak
// resident memory (KiB).
#pragma once

#include <QtWidgets/qtestsupport_widgets.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace startup {

inline long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Shows `window`, waits until it is exposed and painted, prints the figures
// and leaves at once (the measurement is taken; no teardown needed).
[[noreturn]] inline void ReportShown(QWidget& window, long long spawnedNs) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) std::_Exit(1);
  QCoreApplication::processEvents();
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("%f %ld\n", (NowNs() - spawnedNs) / 1e6, usage.ru_maxrss);
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace startup
