// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The up arrow steps +1 and is added first, so it sits above the down arrow.
  for (const auto& [arrow, direction] : {std::pair{Qt::UpArrow, 1}, {Qt::DownArrow, -1}}) {
    auto* button = new QToolButton(this);
    button->setArrowType(arrow);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(button, &QToolButton::clicked, this,
            [this, direction = direction] { Step(direction); });
    layout->addWidget(button);
  }
}

void UpDown::setPosition(int value) {
  position_ = value;
  Show();
}

void UpDown::Associate(QLineEdit* edit) {
  associate_ = edit;
  Show();
}

void UpDown::Step(int direction) {
  int next = position_ + direction;
  // With min 0 and max 100, a step up from 100 gives 0 when wrapping and stays 100 otherwise. A
  // step down from 0 works the other way.
  if (next > max_) next = wrap_ ? min_ : max_;
  if (next < min_) next = wrap_ ? max_ : min_;
  setPosition(next);
}

void UpDown::Show() {
  // With no edit associated, the position changes but is shown nowhere.
  if (associate_) associate_->setText(QString::number(position_));
}
