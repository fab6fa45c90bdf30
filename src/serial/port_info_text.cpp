// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_info.h"

std::string DescriptionText(const PortDescription& port) {
  // A name with no device behind it, as DescribePort leaves it, reads "COM5: no device".
  if (port.device.empty()) return port.name + ": no device";
  std::string text = port.name + " -> " + port.device;
  // Empty parts are left out, so a port without USB details reads only "COM5 -> /dev/ttyUSB0".
  for (const std::string* part : {&port.manufacturer, &port.product}) {
    if (!part->empty()) text += ", " + *part;
  }
  if (!port.serialNumber.empty()) text += ", serial " + port.serialNumber;
  if (port.HasStableName()) text += " (fixed name)";
  if (!port.detailsMissing.empty()) text += " (no USB details: " + port.detailsMissing + ")";
  return text;
}

std::string OpenFailureText(const std::string& name, OpenFault fault, const std::string& reason) {
  const std::string start = name + " did not open: ";
  switch (fault) {
    // None yields "" so a caller can test for no message.
    case OpenFault::None:
      return "";
    case OpenFault::Busy:
      return start + "another program uses it. Close that program, or choose another port.";
    case OpenFault::NoPermission:
      return start +
             "no permission to use its device. Join the group that owns the device (often "
             "\"dialout\") and log in again, or choose another port.";
    case OpenFault::NoDevice:
      return start + "no device is there. Plug the adapter in, or choose another port.";
    case OpenFault::NotSerial:
      return start + "it is not a serial port. Choose another port.";
    // Other, and any value the switch does not name, falls through to the system's reason, which
    // the other kinds do not use.
    case OpenFault::Other:
      break;
  }
  return start + reason + ". Check the device, or choose another port.";
}
