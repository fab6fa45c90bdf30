// SPDX-License-Identifier: GPL-3.0-or-later
// VisibleTabsOnly: keeps the mouse wheel and a tab bar's keys (arrows,
// Home, End) on the tabs that show. Left to themselves they would also step
// onto hidden pages; this filter takes those events and steps over every
// hidden or disabled tab instead, and over every tab of a page control
// whose tab bar is hidden. The program itself may still show any page.
//
// PageWalk: Ctrl+Tab and Ctrl+PageDown (forward), Ctrl+Shift+Tab and
// Ctrl+PageUp (back) go through every page a user can reach in a window's
// nested page controls, in the order their tabs show, wrapping at the ends,
// wherever the focus is in the window. A page that holds a page control
// with tabs stands for that control's pages; one whose inner control hides
// its tabs ("Advanced Settings") is a page of its own. Each page control
// would otherwise take the keys for its own tabs only, so that the inner
// one kept them and the outer pages were never reached.
#pragma once

#include <QObject>
#include <utility>
#include <vector>

class QTabWidget;
class QWidget;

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

class PageWalk final : public QObject {
 public:
  // Walks the pages of `root` and those inside them, from anywhere in
  // `window` (an application-wide filter, owned by `window`).
  static void Install(QWidget& window, QTabWidget* root);
  // The pages a user can reach, in order: each as the page control and tab
  // index at every level, from `root` down.
  using Path = std::vector<std::pair<QTabWidget*, int>>;
  std::vector<Path> Reachable() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PageWalk(QWidget& window, QTabWidget* root);
  void Go(int step);

  QWidget* window_;
  QTabWidget* root_;
};
