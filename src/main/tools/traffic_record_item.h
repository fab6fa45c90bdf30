// SPDX-License-Identifier: GPL-3.0-or-later
// TrafficRecordItem: File, "Record Traffic..." (checked while a record
// runs). It owns the traffic record that both ports' watches write to, starts
// it on a chosen file (or on --record's), makes it reach its file at least
// once a second, and says once in a box when it stops by itself.
#pragma once

#include <string>

#include "core/traffic_record.h"
#include "main/tools/tool_context.h"

class QAction;
class QTimer;
class StatusDisplay;

class TrafficRecordItem {
 public:
  // Adds the item before the separator above "Exit".
  TrafficRecordItem(const ToolContext& context, StatusDisplay& status);

  // Starts recording to `path`; says why not in a box. True when it records.
  bool Start(const std::string& path);

  TrafficRecord& Record() { return record_; }
  QAction* Item() const { return item_; }

 private:
  void ItemClicked();
  void StoppedByItself(const std::string& why);

  ToolContext context_;
  StatusDisplay& status_;
  TrafficRecord record_;
  QAction* item_;       // a child of the window
  QTimer* flushTimer_;  // a child of the item: the window's own timers are its eight
};
