// SPDX-License-Identifier: GPL-3.0-or-later
// The application entry: title, help file, the main window, the message
// loop, and the box for an exception that escapes all of them.
#include <cstdio>
#include <exception>
#include <string>

#include "app/eval_application.h"
#include "app/platform_start.h"
#include "app/toolkit_notices.h"
#include "common/message_boxes.h"
#include "common/program_version.h"
#include "main/qt_message_boxes.h"
#include "main/tform1.h"
#include "serial/trs232_form.h"

namespace {

constexpr const char* kUsage =
    "usage: daxo-eval [--record FILE]\n"
    "       daxo-eval -h | --help | -V | --version\n"
    "  --record FILE   record every byte on the ports to FILE (CSV) from the start\n"
    "  -h, --help      this help\n"
    "  -V, --version   the version, the commit it was built from and the licence\n";

// --help and --version answer before anything needs a display: they are
// looked for in the command line as given, the file after --record left
// alone. True (and printed) when one was asked for.
bool AnswerWithoutDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--record") {
      ++i;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return true;
    } else if (arg == "--version" || arg == "-V") {
      std::fputs(VersionText("daxo-eval").c_str(), stdout);
      return true;
    }
  }
  return false;
}

// The program's options, after the toolkit took its own. False (with a
// message on standard error) for anything it does not know.
bool ParseOptions(const QStringList& arguments, std::string* recordPath) {
  for (int i = 1; i < arguments.size(); ++i) {
    const QString arg = arguments[i];
    if (arg == QLatin1String("--record") && i + 1 < arguments.size()) {
      *recordPath = arguments[++i].toStdString();
    } else if (arg.startsWith(QLatin1String("--record=")) && arg.size() > 9) {
      *recordPath = arg.mid(9).toStdString();
    } else {
      std::fprintf(stderr, "daxo-eval: %s: %s\n%s", qPrintable(arg),
                   arg.startsWith(QLatin1String("--record")) ? "names no file" : "unknown option",
                   kUsage);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerWithoutDisplay(argc, argv)) return 0;
  QuietenToolkitNotices();
  const char* noDisplayAdvice = "";
  if (!HasDisplay(&noDisplayAdvice)) {
    std::fputs(noDisplayAdvice, stderr);
    return 1;
  }
  EvalApplication app(argc, argv);
  std::string recordPath;
  if (!ParseOptions(QCoreApplication::arguments(), &recordPath)) return 2;
  QtMessageBoxes boxes;
  InstallMessageBoxes(&boxes);
  try {
    TForm1 form(nullptr, recordPath);
    TRS232Form rs232Form;  // the global instance; every use makes its own
    RS232Form = &rs232Form;
    form.show();
    app.exec();
    RS232Form = nullptr;
  } catch (const std::exception& error) {
    ShowException(error);
  }
  InstallMessageBoxes(nullptr);
  return 0;
}
