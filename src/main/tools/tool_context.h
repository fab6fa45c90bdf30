// SPDX-License-Identifier: GPL-3.0-or-later
// ToolContext: what the program's own tools (the traffic record, the link
// test's account, Find Module and reconnect, the profile items, the channel
// plan) get of the main window. No tool sees the window class: each takes
// the core, the main port, the menus it adds to and a way to write to the
// activity log from here, and says everything else through Boxes().
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/module_type.h"

class LogView;
class ModuleCore;
class QAction;
class QMainWindow;
class QMenu;
class SerialComms;
class WindowReports;

struct ToolContext {
  QMainWindow& window;        // the parent of the tools' windows and dialogs
  QMenu& fileMenu;            // File
  QAction& portSettingsItem;  // File, "Change RS232 Settings"
  QAction& exitItem;          // File, "Exit"
  LogView& log;               // the activity log
  ModuleCore& core;           // the conversation with the module
  WindowReports& reports;     // where the core's reports go
  // The main port, or null while there is none.
  std::function<SerialComms*()> mainPort;
  // The main port, made (empty, with nothing open) when there is none.
  std::function<SerialComms&()> ensureMainPort;
  // The "Module Type:" choice; none when nothing is chosen.
  std::function<std::optional<ModuleType>()> moduleType;
  // A finished line for the activity log ("PORT:\t\t…"), from any thread.
  std::function<void(const std::string& line)> logLine;
};
