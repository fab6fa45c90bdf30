// PortWatch: the window's tap on one of its ports. It takes the port's
// state changes to the status line (main port only).
#pragma once

#include <functional>
#include <string>

#include "serial/port_tap.h"

class StatusDisplay;

class PortWatch : public PortTap {
 public:
  // `status` is null for a port the status line does not show;
  // `lineSettings` gives, on the main thread, the open port's line settings.
  PortWatch(StatusDisplay* status, std::function<std::string()> lineSettings);

  void Event(const std::string& port, PortEvent event, const std::string& detail) override;

 private:
  StatusDisplay* status_;
  std::function<std::string()> lineSettings_;
};
