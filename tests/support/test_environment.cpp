// SPDX-License-Identifier: GPL-3.0-or-later
// The environment every test executable starts in, set before main (and so
// before any application object): a private configuration home and ports
// directory, no default port table, the offscreen platform. A value set by
// the caller wins. Also the sanitizers' options that the suites need.
#include <cstdlib>

#include "temp_dir.h"

namespace {

struct TestEnvironment {
  TestEnvironment() {
    SetEnv("XDG_CONFIG_HOME", DAXO_TEST_HOME "/.config", false);
    SetEnv("DAXO_PORT_DIR", DAXO_TEST_HOME "/ports", false);
    SetEnv("DAXO_NO_DEFAULT_PORTS", "1", false);
    SetEnv("QT_QPA_PLATFORM", "offscreen", false);
  }
} const environment;

}  // namespace

// Qt is not instrumented: ThreadSanitizer looks at our code's accesses only
// (otherwise it reports Qt's own thread pool, allocating and freeing).
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }

// A functor that a receive thread posts to the main thread (a queued
// QMetaObject::invokeMethod) is handed over under the lock of Qt's event
// queue, which ThreadSanitizer does not see inside the uninstrumented Qt:
// the functor's creation and its call are ordered all the same.
extern "C" const char* __tsan_default_suppressions() { return "race:QFunctorSlotObject\n"; }

// Leaks whose whole stack lies inside Qt or the system libraries it loads,
// one "leak:<library>" line each, added when such a leak is seen. None is
// needed today.
extern "C" const char* __lsan_default_suppressions() { return ""; }
