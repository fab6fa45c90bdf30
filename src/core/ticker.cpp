// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ticker.h"

#include <QTimer>

bool QTimerTicker::IsActive() const { return timer_->isActive(); }

// QTimer::start restarts a running timer, so it is called only on an inactive one.
void QTimerTicker::Start() {
  if (!timer_->isActive()) timer_->start();
}

void QTimerTicker::Stop() { timer_->stop(); }

void QTimerTicker::SetInterval(int ms) { timer_->setInterval(ms); }
