#include "main/port_watch.h"

#include "main/status_display.h"

PortWatch::PortWatch(StatusDisplay* status, std::function<std::string()> lineSettings)
    : status_(status), lineSettings_(std::move(lineSettings)) {}

void PortWatch::Event(const std::string& port, PortEvent event, const std::string& detail) {
  if (!status_) return;
  // Posted also from the main thread: the port may be in the middle of a change.
  status_->Post([this, port, event, detail](StatusLine& line) {
    line.PortChanged(port, event, detail);
    if (event == PortEvent::Opened) line.SetLineSettings(lineSettings_());
  });
}
