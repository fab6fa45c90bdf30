// SPDX-License-Identifier: GPL-3.0-or-later
// FocusReturn: where the keyboard goes back to when a window the program
// showed for a while (a progress window) closes: the window that was active
// when it opened, and the control that had the focus there. Left to itself,
// a window manager activates the closed window's parent, which may be a
// window hidden behind the one the user worked in.
//
// BoxOwnerWindow: the window a message box belongs to: the active window;
// while none is (a progress window has just closed and the window system
// has not yet activated the one behind it), the one focus is returning to.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class FocusReturn {
 public:
  // Notes the active window and its focus widget now.
  FocusReturn();
  // The window noted; null when none was active.
  QWidget* Window() const { return window_; }
  // Activates the window noted and gives its control the focus back.
  void Restore();

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
};

QWidget* BoxOwnerWindow();
