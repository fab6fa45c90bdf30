// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up children to compare the program with, linked with Qt Widgets
// alone: a bare window ("bare") and a minimal window with text ("text": a
// label, a line edit and a list), reporting when the window is first painted.
//
// Usage: bench_startup_reference bare|text SPAWN_NS
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>

#include "startup_report.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool withText = std::strcmp(argv[1], "text") == 0;
  const long long spawnedNs = std::atoll(argv[2]);
  QApplication app(argc, argv);
  QWidget window;
  window.resize(684, 528);
  if (withText) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Port:"), &window));
    layout->addWidget(new QLineEdit(QStringLiteral("COM1"), &window));
    auto* list = new QListWidget(&window);
    for (int i = 1; i <= 20; ++i) list->addItem(QStringLiteral("COM%1").arg(i));
    layout->addWidget(list);
  }
  startup::ReportShown(window, spawnedNs);
}
