// The tool library daxo_port_usb: a USB adapter's details from Qt Serial Port.
#include <QSerialPortInfo>

#include "serial/port_usb.h"

extern "C" void DaxoReadUsbDetails(const std::string& device, UsbDetails* out) {
  const QSerialPortInfo info(QString::fromStdString(device));
  UsbDetails& details = *out;
  details.usb = info.hasVendorIdentifier() || !info.serialNumber().isEmpty();
  details.manufacturer = info.manufacturer().toStdString();
  details.product = info.description().toStdString();
  details.serialNumber = info.serialNumber().toStdString();
}
