// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/about_item.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "common/message_boxes.h"
#include "common/program_version.h"

// The Qt version comes in as a parameter, so any version string can be put in the text; the
// constructor passes the one the program runs on.
std::string AboutText(const std::string& qtVersion) {
  return "DAXO Tavimo Evaluation Software\n" + VersionLine("daxo-eval") + "\n\n" + LicenceNotice() +
         "\n\nIt runs on Qt " + qtVersion + " (LGPL-3.0; Qt Charts under the GPL-3.0).";
}

AboutItem::AboutItem(QMainWindow& window) {
  Help1 = window.menuBar()->addMenu(QStringLiteral("&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  About1 = Help1->addAction(QStringLiteral("&About..."));
  About1->setObjectName(QStringLiteral("About1"));
  QObject::connect(About1, &QAction::triggered, About1, [] {
    // qVersion() gives the version of the Qt library loaded at run time, which may differ from the
    // one the program was built against.
    Boxes().Show("About", AboutText(qVersion()), BoxIcon::Information, BoxButtons::Ok);
  });
}
