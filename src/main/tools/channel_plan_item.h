// SPDX-License-Identifier: GPL-3.0-or-later
// ChannelPlanItem: View, "Channel Plan...": the window that shows what the
// ten channels of a channel table are on, fed from the module through the
// window's core, from the "Frequency Tables" boxes, or from files and
// tables of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "main/tools/tool_context.h"
#include "memory/channel_plan.h"

class ChannelPlanWindow;
class ProgrammerRunner;
class QAction;
class QMenu;

class ChannelPlanItem {
 public:
  // The "Frequency Tables" boxes' table (receive and transmit blocks) for a
  // receiver or a transmit-only module; a box that is no number throws.
  using BoxTable = std::function<std::vector<std::string>(bool transmitOnly)>;

  // Adds the item to `viewMenu`; reads the module through `runner`.
  ChannelPlanItem(const ToolContext& context, QMenu& viewMenu, ProgrammerRunner& runner,
                  BoxTable boxTable);

  // The window, built when first asked for.
  ChannelPlanWindow& Window();
  QAction* Item() const { return item_; }

 private:
  void ShowWindow();
  // Reads the channel table from the module, through the programmer.
  void ReadChannelTable(
      std::function<void(bool, const channel_plan::Table&, const std::string&)> done);

  ToolContext context_;
  ProgrammerRunner& runner_;
  BoxTable boxTable_;
  QAction* item_;                        // a child of the View menu
  ChannelPlanWindow* window_ = nullptr;  // a child of the main window
};
