// SPDX-License-Identifier: GPL-3.0-or-later
// Windows form of the port descriptions: the device a COM name opens, what
// the system's device namespace says it is (QueryDosDevice), and for a USB
// adapter its maker, product and serial number (the tool library
// daxo_port_usb, from the system's device installation records).
#include <windows.h>

#include "common/tool_library.h"
#include "serial/port_info.h"
#include "serial/port_names.h"
#include "serial/port_usb.h"

std::string StableLinkDirectory() { return ""; }

PortDescription DescribePort(const std::string& name) {
  PortDescription port;
  port.name = name;
  port.device = ResolvePortName(name);
  port.target = port.device;
  const int n = ComPortNumber(name);
  if (n == 0 || port.device.empty()) return port;
  wchar_t target[1024];
  const std::wstring dosName = L"COM" + std::to_wstring(n);
  if (::QueryDosDeviceW(dosName.c_str(), target, sizeof target / sizeof target[0]) != 0) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, target, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, target, -1, text.data(), size, nullptr, nullptr);
    port.product = text;  // "\Device\Serial0", "\Device\VCP0", …
  }
  std::string why;
  const auto read = reinterpret_cast<ReadUsbDetailsFunction>(
      ToolLibrarySymbol("daxo_port_usb", kReadUsbDetailsSymbol, &why));
  if (!read) {
    port.detailsMissing = why;
    return port;
  }
  UsbDetails usb;
  read("COM" + std::to_string(n), &usb);
  if (usb.usb) {
    port.usb = true;
    port.manufacturer = usb.manufacturer;
    port.product = usb.product;
    port.serialNumber = usb.serialNumber;
  }
  return port;
}

std::string GiveStableName(const std::string& name, const std::string&) {
  return name + ": on Windows the system keeps a COM name with its adapter";
}
