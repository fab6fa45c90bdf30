// SPDX-License-Identifier: GPL-3.0-or-later
// A USB serial adapter's maker, product and serial number, read through Qt
// Serial Port (and with it the system's device database) in the tool
// library daxo_port_usb, loaded the first time a port is described.
#pragma once

#include <string>

struct UsbDetails {
  bool usb = false;  // the device is a USB adapter
  std::string manufacturer;
  std::string product;
  std::string serialNumber;
};

// The library's one entry: the details of `device` ("/dev/ttyUSB0").
using ReadUsbDetailsFunction = void (*)(const std::string& device, UsbDetails* details);
inline constexpr const char* kReadUsbDetailsSymbol = "DaxoReadUsbDetails";
