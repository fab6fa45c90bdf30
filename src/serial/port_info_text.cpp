#include "serial/port_info.h"

std::string DescriptionText(const PortDescription& port) {
  if (port.device.empty()) return port.name + ": no device";
  std::string text = port.name + " -> " + port.device;
  for (const std::string* part : {&port.manufacturer, &port.product}) {
    if (!part->empty()) text += ", " + *part;
  }
  if (!port.serialNumber.empty()) text += ", serial " + port.serialNumber;
  if (port.HasStableName()) text += " (fixed name)";
  return text;
}
