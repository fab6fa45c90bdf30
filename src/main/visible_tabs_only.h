// SPDX-License-Identifier: GPL-3.0-or-later
// VisibleTabsOnly: keeps the keyboard and the mouse wheel on the tabs that
// show. A page control's own keys (Ctrl+Tab, Ctrl+Shift+Tab,
// Ctrl+PageUp/PageDown) and its tab bar's (arrows, Home, End, the wheel)
// would also step onto hidden pages; this filter takes those events and
// steps over every hidden or disabled tab instead, and over every tab of a
// page control whose tab bar is hidden. The program itself may
// still show any page.
#pragma once

#include <QObject>

class QTabWidget;

class VisibleTabsOnly final : public QObject {
 public:
  // Installs the filter on `pages` and its tab bar; owned by `pages`.
  static void Install(QTabWidget* pages);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit VisibleTabsOnly(QTabWidget* pages);
  // The tab `step` places away among those a user may reach, wrapping
  // when `wrap`; -1 when there is none other.
  int Reachable(int from, int step, bool wrap) const;
  void Go(int step, bool wrap);

  QTabWidget* pages_;
};
