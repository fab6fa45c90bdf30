// SPDX-License-Identifier: GPL-3.0-or-later
// WindowTools: the program's own tools beside the window's pages, one
// object each. The window builds them once, with a ToolContext, and hands
// the page handlers what they need of them (the link test's account, the
// record that a write job flushes, the status line).
//
// Main thread only; the watches are also called on the ports' receive
// threads (see port_watch.h).
#pragma once

#include <memory>

#include "main/tools/channel_plan_item.h"
#include "main/tools/tool_context.h"

class AboutItem;
class HexViewItem;
class LinkTestTool;
class LogMenu;
class PortTools;
class PortWatch;
class ProductionRecordItem;
class ProfileItems;
class ProgrammerRunner;
class StatusDisplay;
class TrafficRecordItem;

struct WindowTools {
  // Adds the tools' menus and items to the window, in the order they show.
  WindowTools(const ToolContext& context, ChannelPlanItem::BoxTable boxTable);
  ~WindowTools();
  WindowTools(const WindowTools&) = delete;
  WindowTools& operator=(const WindowTools&) = delete;

  StatusDisplay* status;                      // View, "Show Status"; a child of the window
  std::unique_ptr<TrafficRecordItem> record;  // before the watches that write to it
  // The taps on the main and the second port; they outlive the ports.
  std::unique_ptr<PortWatch> mainWatch;
  std::unique_ptr<PortWatch> secondWatch;
  LogMenu* logMenu;  // the activity log's menu; a child of the window
  std::unique_ptr<LinkTestTool> linkTest;
  std::unique_ptr<PortTools> ports;
  // Runs the production programmer for the two below.
  std::unique_ptr<ProgrammerRunner> programmer;
  // File, "Production Record...": the row of each profile applied.
  std::unique_ptr<ProductionRecordItem> productionRecord;
  std::unique_ptr<ProfileItems> profiles;
  std::unique_ptr<ChannelPlanItem> channelPlan;
  // View, "Show Received Bytes As Hex", and the hex escapes of the text
  // sent; made by the window, which knows the views and the page.
  std::unique_ptr<HexViewItem> hexView;
  std::unique_ptr<AboutItem> about;  // Help, the last menu
};
