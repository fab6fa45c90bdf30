// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/visible_tabs_only.h"

#include <QApplication>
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
  switch (key->key()) {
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

namespace {

// The page control inside `page` whose tabs show, if any: the outermost one
// (a page control nested deeper belongs to that one's pages).
QTabWidget* InnerPages(QWidget* page) {
  for (QTabWidget* inner : page->findChildren<QTabWidget*>()) {
    QWidget* parent = inner->parentWidget();
    while (parent != page && !qobject_cast<QTabWidget*>(parent)) parent = parent->parentWidget();
    if (parent == page && !inner->tabBar()->isHidden()) return inner;
  }
  return nullptr;
}

void Collect(QTabWidget* pages, PageWalk::Path path, std::vector<PageWalk::Path>* out) {
  for (int i = 0; i < pages->count(); ++i) {
    if (!pages->isTabVisible(i) || !pages->isTabEnabled(i)) continue;
    PageWalk::Path here = path;
    here.emplace_back(pages, i);
    if (QTabWidget* inner = InnerPages(pages->widget(i))) {
      Collect(inner, here, out);
    } else {
      out->push_back(here);
    }
  }
}

}  // namespace

void PageWalk::Install(QWidget& window, QTabWidget* root) {
  // Seen before the control that has the focus: a list takes Ctrl+PageDown
  // for itself, and each page control the keys for its own tabs.
  qApp->installEventFilter(new PageWalk(window, root));
}

PageWalk::PageWalk(QWidget& window, QTabWidget* root)
    : QObject(&window), window_(&window), root_(root) {}

std::vector<PageWalk::Path> PageWalk::Reachable() const {
  std::vector<Path> pages;
  if (!root_->tabBar()->isHidden()) Collect(root_, {}, &pages);
  return pages;
}

void PageWalk::Go(int step) {
  const std::vector<Path> pages = Reachable();
  if (pages.empty()) return;
  auto showing = [](const Path& path) {
    for (const auto& [control, index] : path)
      if (control->currentIndex() != index) return false;
    return true;
  };
  int at = -1;
  for (size_t i = 0; i < pages.size(); ++i)
    if (showing(pages[i])) at = static_cast<int>(i);
  const int count = static_cast<int>(pages.size());
  // From a page no one can reach (the program showed it), forward is the first.
  const int next = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
  for (const auto& [control, index] : pages[static_cast<size_t>(next)])
    control->setCurrentIndex(index);
  // The keyboard stays on the page control that shows the page, as a
  // page control's own keys leave it.
  QTabBar* bar = pages[static_cast<size_t>(next)].back().first->tabBar();
  bar->setFocus(Qt::TabFocusReason);
}

bool PageWalk::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  if (static_cast<QWidget*>(watched)->window() != window_) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!(key->modifiers() & Qt::ControlModifier)) return false;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      Go(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1);
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      Go(key->key() == Qt::Key_PageUp ? -1 : 1);
      return true;
    default:
      return false;
  }
}
