// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/link_test_tool.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "common/message_boxes.h"
#include "main/port_watch.h"
#include "main/tools/link_stats_window.h"
#include "serial/serial_comms.h"

LinkTestTool::LinkTestTool(const ToolContext& context, QMenu& viewMenu, PortWatch& mainWatch)
    : context_(context), mainWatch_(mainWatch) {
  // Started once here, so ToNextSecond measures every later arming from the same origin.
  rhythm_.start();
  item_ = viewMenu.addAction(QStringLiteral("&Link Test Statistics..."));
  item_->setObjectName(QStringLiteral("LinkTestStatistics1"));
  QObject::connect(item_, &QAction::triggered, item_,
                   [this] { Guarded([this] { ShowWindow(); }); });
}

std::chrono::milliseconds LinkTestTool::ToNextSecond() const {
  constexpr qint64 kPeriodMs = 1000;
  // Example: 3400 ms elapsed gives 1000 - 400 = 600 ms. Exactly on a second, it gives a full 1000
  // ms, never 0.
  return std::chrono::milliseconds(kPeriodMs - rhythm_.elapsed() % kPeriodMs);
}

LinkStatsWindow& LinkTestTool::Window() {
  // Built on first use. Its Reset button only clears `stats_` here; the window is a child of the
  // main window.
  if (!window_)
    window_ = new LinkStatsWindow(
        stats_, [this] { stats_.Reset(); }, &context_.window);
  return *window_;
}

void LinkTestTool::ShowWindow() {
  Window();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void LinkTestTool::Sending(const std::string& text) {
  SerialComms* port = context_.mainPort();
  // Texts are not counted when there is no main port, when it is not open, or when its line is
  // lost.
  if (!port || port->State() != SerialComms::PortState::Open || port->LineLost()) return;
  // Counted before it is written, so that a quick return finds it.
  stats_.Sent(text, LinkStats::Clock::now());
  // Turns on delivery of what the port receives, so Received can match returns.
  mainWatch_.WatchReceived(true);
  if (window_) window_->Changed();
}

void LinkTestTool::Received(const std::string& bytes, std::chrono::steady_clock::time_point at) {
  stats_.Received(bytes, at);
  // Once nothing waits, delivery is turned off again; Sending turns it back on.
  if (stats_.WaitingCount() == 0) mainWatch_.WatchReceived(false);
  if (window_) window_->Changed();
}
