// SPDX-License-Identifier: GPL-3.0-or-later
// MainThreadQueue: work handed from any thread to the main thread, run
// there in the order posted.
//
// The work waits in a queue under a std::mutex, and a plain event (no data
// of the poster's in it) asks the main thread to drain it. So the handover
// is visible to ThreadSanitizer, which does not see inside the uninstrumented
// Qt, and no suppressed report (whose stack it would have to symbolize) is
// made per post.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

class MainThreadQueue : public QObject {
 public:
  // Lives on the thread that builds it (the main thread).
  explicit MainThreadQueue(QObject* parent) : QObject(parent) {}

  void Post(std::function<void()> work) {
    QEvent* drain = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(std::move(work));
      // Made under the lock, which event() takes before reading it: the
      // toolkit's own handover of the event is not visible to the thread
      // checker.
      if (!scheduled_) drain = new QEvent(kDrain);
      scheduled_ = true;
    }
    if (drain) QCoreApplication::postEvent(this, drain);
  }

 protected:
  bool event(QEvent* event) override {
    { std::lock_guard<std::mutex> lock(mutex_); }  // see Post
    if (event->type() != kDrain) return QObject::event(event);
    std::deque<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work.swap(pending_);
      scheduled_ = false;
    }
    for (const auto& step : work) step();
    return true;
  }

 private:
  static constexpr QEvent::Type kDrain = static_cast<QEvent::Type>(QEvent::User + 71);

  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool scheduled_ = false;
};
