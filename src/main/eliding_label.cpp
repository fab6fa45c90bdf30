// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/eliding_label.h"

#include <QPainter>

// Plain text so the characters are elided as written. The Ignored horizontal policy lets a layout
// make the label narrower than its text.
ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidingLabel::SetWholeText(const QString& text) {
  setText(text);
  setToolTip(text);
}

QString ElidingLabel::ShownText() const {
  // Cuts to the width inside margins and frame; text that fits comes back unchanged.
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidingLabel::minimumSizeHint() const {
  // Any width will do: the text is cut to it with "…".
  return QSize(0, QLabel::minimumSizeHint().height());
}

// Draws the elided text in place of QLabel's own painting, so text() keeps the whole string.
void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}
