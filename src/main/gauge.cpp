// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/gauge.h"

#include <QPainter>
#include <QProgressBar>
#include <algorithm>

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {}

void TCGauge::setMinValue(int value) {
  // Each setter reapplies the clamp, so progress follows a range that was narrowed.
  min_ = value;
  setProgress(progress_);
}

void TCGauge::setMaxValue(int value) {
  max_ = value;
  setProgress(progress_);
}

void TCGauge::setProgress(int value) {
  // The upper bound is never below min_, keeping std::clamp's range ordered. With max set under
  // min, progress sits at min.
  progress_ = std::clamp(value, min_, std::max(min_, max_));
  update();
}

void TCGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(frame, Qt::white);
  // At least 1 so min equal to max does not divide by zero. For min 0, max 200, progress 50: 25%
  // and a quarter of the frame width filled.
  const int span = std::max(1, max_ - min_);
  const int percent = (progress_ - min_) * 100 / span;
  QRect filled = frame;
  filled.setWidth(frame.width() * (progress_ - min_) / span);
  painter.fillRect(filled, Qt::black);
  painter.setPen(Qt::gray);
  painter.drawRect(frame);
  painter.drawText(frame, Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
}

void ShowProgress(QProgressBar* bar, int value) {
  // Held within the bar's minimum and maximum before being set.
  bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}
