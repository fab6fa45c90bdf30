// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up child: the program as daxo-eval starts it (the same libraries,
// the application object, the message boxes and the main window with its
// stored port), reporting when the window is first painted.
//
// Usage: bench_startup_program SPAWN_NS
#include <cstdlib>

#include "app/eval_application.h"
#include "common/message_boxes.h"
#include "main/qt_message_boxes.h"
#include "main/tform1.h"
#include "serial/trs232_form.h"
#include "startup_report.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const long long spawnedNs = std::atoll(argv[1]);
  EvalApplication app(argc, argv);
  QtMessageBoxes boxes;
  InstallMessageBoxes(&boxes);
  TForm1 form;  // opens the stored port
  TRS232Form rs232Form;
  RS232Form = &rs232Form;
  startup::ReportShown(form, spawnedNs);
}
