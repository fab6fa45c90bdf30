// SPDX-License-Identifier: GPL-3.0-or-later
// LinkTestTool: the sending side's account of the Communication Mode link
// test and View, "Link Test Statistics...". Every text the page sends is
// counted before it is written; while texts wait to come back, the main
// port's watch hands it what the port receives.
#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <string>

#include "core/link_stats.h"
#include "main/tools/tool_context.h"

class LinkStatsWindow;
class PortWatch;
class QAction;
class QMenu;

class LinkTestTool {
 public:
  // Adds the item to `viewMenu`.
  LinkTestTool(const ToolContext& context, QMenu& viewMenu, PortWatch& mainWatch);

  // A link-test text about to be written to the main port (counted only
  // while the port is open and its line there).
  void Sending(const std::string& text);
  // What the main port received, while texts wait (main thread).
  void Received(const std::string& bytes, std::chrono::steady_clock::time_point at);

  // How long the once-a-second sender, armed now, waits for its first
  // tick: until the next whole second from the tool's start, so its ticks
  // fall where a timer running since then would put them, however often it
  // is stopped and armed again.
  std::chrono::milliseconds ToNextSecond() const;

  LinkStats& Account() { return stats_; }
  // The statistics window, built when first asked for: a chart costs time
  // and memory even hidden.
  LinkStatsWindow& Window();
  QAction* Item() const { return item_; }

 private:
  void ShowWindow();

  ToolContext context_;
  PortWatch& mainWatch_;
  LinkStats stats_;
  QElapsedTimer rhythm_;               // the sender's ticks fall on whole seconds from here
  QAction* item_;                      // a child of the View menu
  LinkStatsWindow* window_ = nullptr;  // a child of the main window
};
