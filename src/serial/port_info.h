// SPDX-License-Identifier: GPL-3.0-or-later
// What a COM name stands for: the ports-folder entry or default-table device
// it resolves to, the device behind any links, and for a USB adapter its
// maker, product and serial number (from the system's device database,
// through Qt Serial Port in a library loaded when first needed), with the stable /dev/serial/by-id
// link that leads to it.
#pragma once

#include <string>

#include "serial/serial_device.h"

struct PortDescription {
  std::string name;    // "COM5"
  std::string target;  // what the name leads to first: a by-id link, or a device
  std::string device;  // the device behind every link ("/dev/ttyUSB0"); "" when absent
  bool usb = false;
  std::string manufacturer;
  std::string product;
  std::string serialNumber;
  std::string stableLink;      // the by-id link that leads to the device, if any
  std::string detailsMissing;  // why the USB details could not be read, if they could not
  // The name leads through a stable link, so it survives a replug that
  // gives the adapter another device.
  bool HasStableName() const { return !stableLink.empty() && target == stableLink; }
};

PortDescription DescribePort(const std::string& name);
// One line: "COM5 -> /dev/ttyUSB0, FTDI FT232R USB UART, serial A12345".
std::string DescriptionText(const PortDescription& port);

// Why `name` did not open and what to do about it: "COM5 did not open:
// another program uses it. Close that program, or choose another port."
// `reason` is the system's text, used where the kind says too little.
std::string OpenFailureText(const std::string& name, OpenFault fault, const std::string& reason);

// The folder of stable adapter links: $DAXO_BY_ID_DIR, else /dev/serial/by-id.
std::string StableLinkDirectory();
// Makes `name` lead to `stableLink` (a link in the ports folder). Returns ""
// or why it could not.
std::string GiveStableName(const std::string& name, const std::string& stableLink);
