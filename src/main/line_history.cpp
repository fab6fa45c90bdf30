// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/line_history.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

// A child of the box, so it is deleted with it.
LineHistory::LineHistory(QLineEdit* box, QAbstractButton* send) : QObject(box), box_(box) {
  box->installEventFilter(this);
  // The button's click is what sends, by Enter or by mouse: the text it
  // sent is kept before its handler runs.
  connect(send, &QAbstractButton::pressed, this, [this] { Keep(box_->text()); });
  connect(box, &QLineEdit::returnPressed, send, &QAbstractButton::click);
}

void LineHistory::Keep(const QString& text) {
  // Empty text and a repeat of the newest entry are skipped. A 51st entry pushes out the oldest.
  if (!text.isEmpty() && (entries_.empty() || entries_.back() != text)) {
    entries_.push_back(text);
    if (entries_.size() > kLength) entries_.pop_front();
  }
  // Sending always returns to the typing line and forgets the draft, even when nothing new was
  // kept.
  position_ = entries_.size();
  draft_.clear();
}

void LineHistory::Recall(int step) {
  // Up at the oldest entry and Down at the typing line do nothing.
  if (step < 0 && position_ == 0) return;
  if (step > 0 && position_ >= entries_.size()) return;
  // The draft is saved only when leaving the typing line. For entries a and b, Up shows b, a
  // second Up shows a, and Down twice brings the draft back.
  if (position_ == entries_.size()) draft_ = box_->text();
  position_ = step < 0 ? position_ - 1 : position_ + 1;
  box_->setText(position_ == entries_.size() ? draft_ : entries_[position_]);
}

bool LineHistory::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Recall(key == Qt::Key_Up ? -1 : 1);
      // Consumed, so the line edit never sees Up or Down itself.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
