// SPDX-License-Identifier: GPL-3.0-or-later
// StatusDisplay: the optional status line of the main window.
//
// View, "Show Status" (ShowStatus1, off by default, kept in the settings
// store's "View" group) shows one label, StatusText, in the status bar.
// Off, the bar stays empty. The line is built from reports only (the ports'
// taps, the module core, the traffic record), never by polling. While it is
// off, only the port's state (which changes seldom) is followed: the reports
// of commands and jobs cost nothing then, and show from the next one on.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "common/main_thread_queue.h"
#include "core/status_text.h"

class ElidingLabel;
class QAction;
class QMainWindow;
class QMenu;

class StatusDisplay : public QObject {
 public:
  static constexpr const char* kStoreKey = "Software\\DAXO\\Eval\\View";

  // Adds the View menu after the last menu of `window`'s menu bar and the
  // label to its status bar.
  explicit StatusDisplay(QMainWindow& window);

  // Main thread: changes the model and shows the new line when it is on.
  void Update(const std::function<void(StatusLine&)>& change);
  // Any thread: the change is made on the main thread, in the order posted;
  // while the line is off it is dropped at once.
  void Post(std::function<void(StatusLine&)> change);
  // The same, also while the line is off (the port's state).
  void PostAlways(std::function<void(StatusLine&)> change);
  // Any thread: other work for the main thread, in the same order.
  void PostWork(std::function<void()> work) { queue_->Post(std::move(work)); }

  bool Shown() const;
  QMenu* View1 = nullptr;
  QAction* ShowStatus1 = nullptr;
  // The line, cut with "…" where the window is too narrow; the whole line
  // is its tooltip.
  ElidingLabel* StatusText = nullptr;

 private:
  void ShowStatus1Click();
  void Show();

  StatusLine line_;
  std::atomic<bool> shown_{false};  // ShowStatus1's state, for any thread
  MainThreadQueue* queue_ = new MainThreadQueue(this);
};
