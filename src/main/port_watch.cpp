// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/port_watch.h"

#include "core/traffic_record.h"
#include "main/status_display.h"

// The record is held by reference and must outlive the watch. `status` may be null.
PortWatch::PortWatch(StatusDisplay* status, TrafficRecord& record,
                     std::function<std::string()> lineSettings, ReceivedHandler received)
    : status_(status),
      record_(record),
      lineSettings_(std::move(lineSettings)),
      received_(std::move(received)) {}

void PortWatch::Sent(const std::string& port, const char* data, size_t size) {
  // Written bytes are only recorded.
  record_.Bytes(port, TrafficRecord::Direction::Tx, data, size);
}

void PortWatch::Received(const std::string& port, const char* data, size_t size) {
  record_.Bytes(port, TrafficRecord::Direction::Rx, data, size);
  // Bytes are always recorded. They are forwarded only with a handler, watching on and a status
  // display, since the work is posted through it.
  if (!received_ || !watchReceived_.load() || !status_) return;
  // Timed here, on the receive thread, so a busy main thread does not add to a round trip.
  const auto at = std::chrono::steady_clock::now();
  // The bytes are copied because `data` lives only for this call. The work captures `this`, so the
  // watch must outlive it.
  status_->PostWork([this, bytes = std::string(data, size), at] { received_(bytes, at); });
}

void PortWatch::Event(const std::string& port, PortEvent event, const std::string& detail) {
  record_.Event(port, EventText(event, detail));
  if (!status_) return;
  // Posted also from the main thread: the port may be in the middle of a change.
  status_->PostAlways([this, port, event, detail](StatusLine& line) {
    line.PortChanged(port, event, detail);
    if (event == PortEvent::Opened) line.SetLineSettings(lineSettings_());
    if (eventHandler_) eventHandler_(port, event, detail);
  });
}

std::string PortWatch::EventText(PortEvent event, const std::string& detail) {
  // Each event gets its record wording. For example, Dropped with detail "12" reads "write
  // dropped: 12 bytes".
  switch (event) {
    case PortEvent::Opened:
      return "opened " + detail;
    case PortEvent::Failed:
      return "open failed: " + detail;
    case PortEvent::Closed:
      return "closed";
    case PortEvent::LineLost:
      return "line lost: " + detail;
    case PortEvent::Configured:
      return "line settings " + detail;
    case PortEvent::Dropped:
      return "write dropped: " + detail + " bytes";
  }
  // This is reached only for a value outside the listed events, and records the detail alone.
  return detail;
}
