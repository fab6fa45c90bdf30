// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/visible_tabs_only.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

void VisibleTabsOnly::Install(QTabWidget* pages) {
  auto* filter = new VisibleTabsOnly(pages);
  pages->installEventFilter(filter);
  pages->tabBar()->installEventFilter(filter);
}

VisibleTabsOnly::VisibleTabsOnly(QTabWidget* pages) : QObject(pages), pages_(pages) {}

int VisibleTabsOnly::Reachable(int from, int step, bool wrap) const {
  // Without its tab bar a page control offers no page to step to.
  if (pages_->tabBar()->isHidden()) return -1;
  const int count = pages_->count();
  int index = from;
  for (int tried = 0; tried < count; ++tried) {
    index += step;
    if (wrap) index = (index + count) % count;
    if (index < 0 || index >= count) return -1;
    if (index == from) return -1;
    if (pages_->isTabVisible(index) && pages_->isTabEnabled(index)) return index;
  }
  return -1;
}

void VisibleTabsOnly::Go(int step, bool wrap) {
  const int next = Reachable(pages_->currentIndex(), step, wrap);
  if (next >= 0) pages_->setCurrentIndex(next);
}

bool VisibleTabsOnly::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched == pages_->tabBar()) {
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    const int amount = delta.y() != 0 ? delta.y() : delta.x();
    if (amount != 0) Go(amount > 0 ? -1 : 1, false);
    return true;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool control = key->modifiers() & Qt::ControlModifier;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (!control) return false;
      Go(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1, true);
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      if (!control) return false;
      Go(key->key() == Qt::Key_PageUp ? -1 : 1, true);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (watched != pages_->tabBar()) return false;
      Go(key->key() == Qt::Key_Left || key->key() == Qt::Key_Up ? -1 : 1, false);
      return true;
    case Qt::Key_Home:
    case Qt::Key_End:
      if (watched != pages_->tabBar()) return false;
      if (key->key() == Qt::Key_Home) {
        const int first = Reachable(-1, 1, false);
        if (first >= 0) pages_->setCurrentIndex(first);
      } else {
        const int last = Reachable(pages_->count(), -1, false);
        if (last >= 0) pages_->setCurrentIndex(last);
      }
      return true;
    default:
      return false;
  }
}
