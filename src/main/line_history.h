// SPDX-License-Identifier: GPL-3.0-or-later
// LineHistory: Enter and a history for a one-line box that sends what it
// holds, as a serial terminal's input line does. Enter clicks the box's send
// button; every text the button sends is kept (at most kLength, none twice
// in a row); Up and Down walk back and forth through them, and Down past
// the newest brings back what was being typed.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <deque>

class QAbstractButton;
class QLineEdit;

class LineHistory : public QObject {
  Q_OBJECT

 public:
  static constexpr size_t kLength = 50;

  // Watches `box`; `send` is the button that sends its text. Both outlive it
  // (it is a child of the box).
  LineHistory(QLineEdit* box, QAbstractButton* send);

  const std::deque<QString>& Entries() const { return entries_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Keep(const QString& text);
  void Recall(int step);

  QLineEdit* box_;
  std::deque<QString> entries_;  // oldest first
  size_t position_ = 0;          // entries_.size(): at the line being typed
  QString draft_;                // what was typed before walking back
};
