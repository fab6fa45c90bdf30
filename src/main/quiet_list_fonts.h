// SPDX-License-Identifier: GPL-3.0-or-later
// QuietListFonts: while it lives, list controls (QComboBox) do not hear that
// their font changed.
//
// The form's pages are built apart and then put into their tab controls, and
// each insertion tells every control on the page that its font changed. A
// list control answers by building its drop-down list there and then, which
// took about a third of the time to build the window. While the form is
// built no list has measured itself yet, and a drop-down built later takes
// its list's font, so a list ends as it would have: only sooner.
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class QuietListFonts : public QObject {
 public:
  QuietListFonts() { QCoreApplication::instance()->installEventFilter(this); }
  ~QuietListFonts() override { QCoreApplication::instance()->removeEventFilter(this); }
  QuietListFonts(const QuietListFonts&) = delete;
  QuietListFonts& operator=(const QuietListFonts&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return event->type() == QEvent::FontChange && qobject_cast<QComboBox*>(watched) != nullptr;
  }
};
