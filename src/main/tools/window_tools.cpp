// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/window_tools.h"

#include <QMainWindow>
#include <QMenu>

#include "main/log_menu.h"
#include "main/port_watch.h"
#include "main/status_display.h"
#include "main/tools/about_item.h"
#include "main/tools/hex_view_item.h"
#include "main/tools/link_test_tool.h"
#include "main/tools/port_tools.h"
#include "main/tools/production_record_item.h"
#include "main/tools/profile_items.h"
#include "main/tools/programmer_run.h"
#include "main/tools/traffic_record_item.h"
#include "serial/serial_comms.h"

// The order matters. The record is made before the watches that write to it, the main watch before
// the link test and port tools that use it, and the runner and production record before the items
// that take them.
WindowTools::WindowTools(const ToolContext& context, ChannelPlanItem::BoxTable boxTable) {
  status = new StatusDisplay(context.window);
  record = std::make_unique<TrafficRecordItem>(context, *status);
  // The function is copied, so the summary lambda does not refer to the context after
  // construction.
  auto mainPort = context.mainPort;
  mainWatch = std::make_unique<PortWatch>(
      status, record->Record(),
      [mainPort] {
        SerialComms* port = mainPort();
        // The summary is empty while there is no main port or it is not open.
        if (!port || port->State() != SerialComms::PortState::Open) return std::string();
        return port->LineSummary();
      },
      [this](const std::string& bytes, std::chrono::steady_clock::time_point at) {
        if (linkTest) linkTest->Received(bytes, at);
      });
  // The second port's watch has no status display and always gives an empty summary. It only
  // writes to the shared record.
  secondWatch =
      std::make_unique<PortWatch>(nullptr, record->Record(), [] { return std::string(); });
  logMenu = new LogMenu(context.log, context.window);
  status->View1->addAction(logMenu->TimeStamps1);  // View, "Time Stamps"
  linkTest = std::make_unique<LinkTestTool>(context, *status->View1, *mainWatch);
  ports = std::make_unique<PortTools>(context, *mainWatch, record->Item());
  programmer = std::make_unique<ProgrammerRunner>(context);
  productionRecord = std::make_unique<ProductionRecordItem>(context);
  profiles = std::make_unique<ProfileItems>(context, *programmer, *productionRecord);
  channelPlan =
      std::make_unique<ChannelPlanItem>(context, *status->View1, *programmer, std::move(boxTable));
  about = std::make_unique<AboutItem>(context.window);
}

// Defaulted here, where the forward-declared tool types are complete, as the unique_ptr members
// need.
WindowTools::~WindowTools() = default;
