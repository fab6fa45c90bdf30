// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard and the logs' columns: the File menu's keys, the Simple
// Settings page's tab order, Enter and a history in the two boxes that send,
// and the tab stops that line up the text after the logs' two prefixes.
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <algorithm>
#include <vector>

#include "main/line_history.h"
#include "main/log_view.h"
#include "main/radio_group.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "main/tform1_pages.h"
#include "ui_tform1.h"

namespace {

// "SENT:\t\t" and "RECEIVED:\t" start their text at the same column when the
// tab stop is wider than "SENT:" (which takes one stop, its second tab
// another) and at least half "RECEIVED:" (which ends before the second).
qreal PrefixTabStop(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal sent = metrics.horizontalAdvance(QStringLiteral("SENT:"));
  const qreal received = metrics.horizontalAdvance(QStringLiteral("RECEIVED:"));
  return std::max(sent, received / 2) + metrics.averageCharWidth();
}

// The control a focusable widget belongs to: its radio group, if any.
QWidget* TabUnit(QWidget* widget, QWidget* page) {
  QWidget* unit = widget;
  for (QWidget* p = widget->parentWidget(); p && p != page; p = p->parentWidget()) {
    if (qobject_cast<RadioGroup*>(p)) unit = p;
  }
  return unit;
}

// Tab walks the page's controls from top to bottom, left to right (a radio
// group's buttons together, in their own order).
void TabOrderByPosition(QWidget* page) {
  std::vector<QWidget*> controls;
  for (QWidget* child : page->findChildren<QWidget*>()) {
    if ((child->focusPolicy() & Qt::TabFocus) && !child->isHidden()) controls.push_back(child);
  }
  auto before = [page](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapTo(page, QPoint(0, 0)), pb = b->mapTo(page, QPoint(0, 0));
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  };
  std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) {
    QWidget* ua = TabUnit(a, page);
    QWidget* ub = TabUnit(b, page);
    return ua != ub ? before(ua, ub) : before(a, b);
  });
  for (size_t i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
}

}  // namespace

void SetUpKeyboard(QMainWindow& window, Ui::TForm1& ui) {
  ui.Memo2->SetTabStopDistance(PrefixTabStop(ui.Memo2->font()));
  ui.Memo1->setTabStopDistance(PrefixTabStop(ui.Memo1->font()));
  // The File menu's caption has no mnemonic; Alt+F and F10 open it all the same.
  for (const QKeySequence& keys : {QKeySequence(Qt::ALT | Qt::Key_F), QKeySequence(Qt::Key_F10)}) {
    auto* shortcut = new QShortcut(keys, &window);
    QObject::connect(shortcut, &QShortcut::activated, &window,
                     [&ui] { ui.MainMenu1->setActiveAction(ui.File1->menuAction()); });
  }
  TabOrderByPosition(ui.TabSheet5);
  // Enter sends what the box holds, and Up and Down recall what was sent.
  new LineHistory(ui.Edit15, ui.Button3);  // "Manual Command:", "Send Command"
  new LineHistory(ui.Edit20, ui.BitBtn6);  // "Text To Send:", "Send Text"
}
