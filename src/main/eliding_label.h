// SPDX-License-Identifier: GPL-3.0-or-later
// ElidingLabel: a one-line label that never cuts its text silently. Where
// the text does not fit, it is shown cut at the end with "…", and the whole
// text is always the label's tooltip. text() stays the whole text.
//
// Main thread only.
#pragma once

#include <QLabel>

class ElidingLabel : public QLabel {
 public:
  explicit ElidingLabel(QWidget* parent);

  // Sets the text and, as its tooltip, the same text.
  void SetWholeText(const QString& text);
  // What is painted at the present width.
  QString ShownText() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
