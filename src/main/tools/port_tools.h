// SPDX-License-Identifier: GPL-3.0-or-later
// PortTools: finding and keeping the module. File, "Find Module..." tries
// every port at every rate the module can use and opens the chosen one;
// "Reconnect Automatically" (kept in the settings store's "Reconnect"
// group) opens the main port again when its lost device comes back.
#pragma once

#include <chrono>
#include <string>

#include "main/tools/tool_context.h"
#include "serial/serial_comms.h"

class PortWatch;
class QAction;
class QTimer;

class PortTools {
 public:
  static constexpr const char* kReconnectKey = "Software\\DAXO\\Eval\\Reconnect";

  // Adds both items to the File menu before `before`; takes the main
  // port's line losses from `mainWatch`.
  PortTools(const ToolContext& context, PortWatch& mainWatch, QAction* before);

  QAction* FindModuleItem() const { return findModule_; }
  QAction* ReconnectItem() const { return reconnect_; }

 private:
  void FindModule();
  void ReconnectChanged();
  void MainLineLost(const std::string& port, const std::string& reason);
  void LookForLostDevice();
  // Opens `name` as the main port and gives it the line settings.
  void UsePort(const std::string& name, const std::string& baud, const std::string& bits,
               const std::string& stop, const std::string& flow,
               SerialComms::OnOpenFailure onFailure = SerialComms::OnOpenFailure::ShowBox);

  ToolContext context_;
  PortWatch& mainWatch_;
  QAction* findModule_;    // a child of the window
  QAction* reconnect_;     // a child of the window
  QTimer* lookForDevice_;  // a child of reconnect_: the window's own timers are its eight
  struct LostPort {
    std::string name, target, baud, bits, stop, flow;
    std::string reason;                           // the system's words for the loss
    std::chrono::steady_clock::time_point since;  // when it went
    bool told = false;                            // the box that it has not come back was shown
    bool reopenFailed = false;  // a try to open it again failed: the port is failed, not lost
  } lostPort_;
};
