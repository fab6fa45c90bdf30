// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest entry for the window suites: one application object for the
// whole run, on the offscreen platform, with every message box scripted.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/eval_application.h"
#include "temp_dir.h"

int main(int argc, char** argv) {
  SetEnv("QT_QPA_PLATFORM", "offscreen", false);
  ::testing::InitGoogleTest(&argc, argv);
  EvalApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
