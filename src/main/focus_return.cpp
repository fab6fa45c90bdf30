// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/focus_return.h"

#include <QApplication>

namespace {

// The window Restore activated last, until the window system says so too.
QPointer<QWidget>& Returning() {
  // One slot shared by every FocusReturn and by BoxOwnerWindow. Being a QPointer, it turns null if
  // that window is deleted.
  static QPointer<QWidget> window;
  return window;
}

}  // namespace

FocusReturn::FocusReturn()
    : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {
  // A focus widget outside the active window is not kept, so Restore never focuses into a window
  // it did not raise.
  if (focus_ && focus_->window() != window_) focus_ = nullptr;
}

void FocusReturn::Restore() {
  if (!window_ || !window_->isVisible()) return;
  // Noted before activating, since the window system may report the activation only later;
  // BoxOwnerWindow uses the note meanwhile.
  Returning() = window_;
  window_->raise();
  window_->activateWindow();
  if (focus_ && focus_->isVisible() && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
}

QWidget* BoxOwnerWindow() {
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible()) {
    // Once the noted window really is active, the note has done its job and is dropped.
    if (active == Returning()) Returning() = nullptr;
    return active;
  }
  QWidget* returning = Returning();
  return returning && returning->isVisible() ? returning : nullptr;
}
