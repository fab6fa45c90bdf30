// SPDX-License-Identifier: GPL-3.0-or-later
// The tool library daxo_port_usb: a USB adapter's details from Qt Serial Port.
#include <QSerialPortInfo>

#include "common/tool_library.h"
#include "serial/port_usb.h"

namespace {

// The port `device` names: a device path ("/dev/ttyUSB0", "\\.\COM5") is
// the port's system location, a bare name ("COM5") its port name.
QSerialPortInfo PortInfo(const QString& device) {
  const auto ports = QSerialPortInfo::availablePorts();
  for (const QSerialPortInfo& port : ports) {
    if (port.systemLocation() == device || port.portName() == device) return port;
  }
  return QSerialPortInfo();
}

}  // namespace

DAXO_TOOL_ENTRY void DaxoReadUsbDetails(const std::string& device, UsbDetails* out) {
  const QSerialPortInfo info = PortInfo(QString::fromStdString(device));
  UsbDetails& details = *out;
  details.usb = info.hasVendorIdentifier() || !info.serialNumber().isEmpty();
  details.manufacturer = info.manufacturer().toStdString();
  details.product = info.description().toStdString();
  details.serialNumber = info.serialNumber().toStdString();
}
