// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/log_view_accessible.h"

#include <algorithm>

#include "main/log_view.h"

// The EditableText role makes assistive tools treat the log as a text box, and state() marks it
// read-only. The widget passed in is the one Log() casts back.
LogViewAccessible::LogViewAccessible(LogView* log)
    : QAccessibleWidget(log, QAccessible::EditableText) {}

LogView* LogViewAccessible::Log() const { return static_cast<LogView*>(widget()); }

void* LogViewAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Only the text interface is answered by this object itself. Every other interface type goes to
  // the base widget interface.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LogViewAccessible::state() const {
  // Starts from the widget's own state, so focus and visibility still come from it, then adds the
  // read-only, multi-line and selectable-text flags.
  QAccessible::State state = QAccessibleWidget::state();
  state.readOnly = true;
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

QString LogViewAccessible::text(QAccessible::Text kind) const {
  // The Value text is the shown text, the same string whose characters every offset below counts.
  if (kind == QAccessible::Value) return Log()->ShownText();
  return QAccessibleWidget::text(kind);
}

void LogViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // Both outputs are zeroed first, so asking for any selection but 0, or when there is none, gives
  // the empty range 0..0.
  if (selectionIndex != 0 || selectionCount() == 0) return;
  *startOffset = Log()->ShownOffsetOf(Log()->SelectionStart());
  *endOffset = Log()->ShownOffsetOf(Log()->SelectionEnd());
}

int LogViewAccessible::selectionCount() const {
  // There is at most one selection. An empty range (end equal to start) counts as none.
  return Log()->SelectionEnd() > Log()->SelectionStart() ? 1 : 0;
}

void LogViewAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void LogViewAccessible::removeSelection(int selectionIndex) {
  // Removing the selection collapses it onto the caret, which stays where it was.
  if (selectionIndex == 0) Log()->Select(Log()->Caret(), Log()->Caret());
}

void LogViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  // Offsets count shown characters. PositionOfShown maps each one to a position in the log before
  // Select sees it.
  Log()->Select(Log()->PositionOfShown(startOffset), Log()->PositionOfShown(endOffset));
}

int LogViewAccessible::cursorPosition() const { return Log()->ShownOffsetOf(Log()->Caret()); }

void LogViewAccessible::setCursorPosition(int position) {
  // The cursor is set as an empty selection at the mapped position.
  const size_t at = Log()->PositionOfShown(position);
  Log()->Select(at, at);
}

QString LogViewAccessible::text(int startOffset, int endOffset) const {
  // A reversed range gives an empty string. QString::mid clips a range that runs past the end.
  if (endOffset < startOffset) return QString();
  return Log()->ShownText().mid(startOffset, endOffset - startOffset);
}

// The count is the shown offset of the end of the full Text(), so it matches the length of
// ShownText().
int LogViewAccessible::characterCount() const { return Log()->ShownOffsetOf(Log()->Text().size()); }

QRect LogViewAccessible::characterRect(int offset) const {
  const QRect at = Log()->PositionRect(Log()->PositionOfShown(offset));
  if (at.isNull()) return QRect();  // not in view
  // PositionRect is in viewport coordinates, while tools expect screen coordinates.
  const QPoint global = Log()->viewport()->mapToGlobal(at.topLeft());
  // The width is at least 1, so a zero-width position still yields a non-empty rectangle.
  return QRect(global, QSize(std::max(at.width(), 1), at.height()));
}

int LogViewAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Log()->viewport()->mapFromGlobal(point);
  // A point outside the visible viewport gives -1, meaning no character.
  if (!Log()->viewport()->rect().contains(local)) return -1;
  return Log()->ShownOffsetOf(Log()->PositionAtPoint(local));
}

void LogViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // This selects the substring; any scrolling comes from Select.
  Log()->Select(Log()->PositionOfShown(startIndex), Log()->PositionOfShown(endIndex));
}

QString LogViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  return QString();
}

void InstallLogViewAccessibility() {
  // The static is initialised once per process, even across threads, so repeated calls install the
  // factory only once.
  static const bool installed = [] {
    QAccessible::installFactory([](const QString& className, QObject* object) {
      auto* log = qobject_cast<LogView*>(object);
      // Both the class name and the cast must match. Any other object gets nullptr, so it falls to
      // other factories.
      return className == QLatin1String("LogView") && log
                 ? static_cast<QAccessibleInterface*>(new LogViewAccessible(log))
                 : nullptr;
    });
    return true;
  }();
  (void)installed;
}
