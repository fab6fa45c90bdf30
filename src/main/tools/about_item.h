// SPDX-License-Identifier: GPL-3.0-or-later
// Help, "About...": the program's name, version, licence and the Qt it runs
// on, in a box through the message-box seam. The Help menu is the program's
// own and comes after every other menu.
//
// Main thread only.
#pragma once

#include <string>

class QAction;
class QMainWindow;
class QMenu;

// The box's text for a toolkit of version `qtVersion` ("6.4.2").
std::string AboutText(const std::string& qtVersion);

class AboutItem {
 public:
  explicit AboutItem(QMainWindow& window);

  QMenu* Help1;     // Help
  QAction* About1;  // Help, "About..."
};
