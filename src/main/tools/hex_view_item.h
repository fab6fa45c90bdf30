// SPDX-License-Identifier: GPL-3.0-or-later
// HexViewItem: View, "Show Received Bytes As Hex" (off by default, kept in
// the settings store's "View" group as "ReceivedAsHex"): the activity log's
// received bytes and Communication Mode's RX window show as hex with their
// printable text beside. And "Hex escapes" beside "Text To Send:": ticked,
// the text sent takes "\xNN" escapes. Only the views change: the bytes on
// the wire, the log's text (as saved) and the traffic record stay the same.
//
// Main thread only.
#pragma once

#include <QString>
#include <string>
#include <vector>

class LogView;
class QAction;
class QCheckBox;
class QMenu;
class QWidget;

class HexViewItem {
 public:
  // Adds the item to `viewMenu` for `views`, and the box to `sendPage`
  // after `sendBox` in the tab order.
  HexViewItem(QMenu& viewMenu, std::vector<LogView*> views, QWidget& sendPage, QWidget& sendBox);

  QAction* Item() const { return item_; }
  QCheckBox* EscapesBox() const { return escapes_; }
  // The bytes a typed text puts on the wire, escapes read when the box is
  // ticked (a text the module cannot take raises its error).
  std::string Bytes(const QString& typed) const;

 private:
  void ItemClick();

  std::vector<LogView*> views_;
  QAction* item_;       // a child of the View menu
  QCheckBox* escapes_;  // a child of the page
};
