// SPDX-License-Identifier: GPL-3.0-or-later
// LogViewAccessible: what assistive technology (screen readers, tools that
// drive the window through accessibility) reads from a LogView: its text as
// shown, the caret and the selection, as it reads them from a text box. The
// log is read-only: the caret and selection may be set, the text not.
#pragma once

#include <QAccessibleWidget>

class LogView;

class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LogViewAccessible(LogView* log);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text kind) const override;

  // QAccessibleTextInterface: offsets count the characters of ShownText().
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  LogView* Log() const;
};

// Makes every LogView answer through LogViewAccessible; once is enough.
void InstallLogViewAccessibility();
