// SPDX-License-Identifier: GPL-3.0-or-later
// The tool libraries: found in the build tree, loaded once, and every
// failure said in words a port's description can carry.
#include <gtest/gtest.h>

#include <string>

#include "common/tool_library.h"
#include "serial/port_usb.h"
#include "virtual_module.h"

namespace {

TEST(ToolLibraryTest, ThePortLibraryLoadsOnceAndReadsAPseudoTerminalAsNoUsbAdapter) {
  std::string why;
  void* first = ToolLibrarySymbol("daxo_port_usb", kReadUsbDetailsSymbol, &why);
  ASSERT_NE(first, nullptr) << why;
  EXPECT_EQ(ToolLibrarySymbol("daxo_port_usb", kReadUsbDetailsSymbol, &why), first);

  VirtualModule module;
  UsbDetails details;
  details.usb = true;
  details.serialNumber = "left over";
  reinterpret_cast<ReadUsbDetailsFunction>(first)(module.PortPath(), &details);
  EXPECT_FALSE(details.usb);
  EXPECT_EQ(details.serialNumber, "");
}

TEST(ToolLibraryTest, WhatIsMissingIsSaid) {
  struct Case {
    const char* library;
    const char* symbol;
    std::string whyStarts;
    std::string whyAlsoSays;
  } cases[] = {
      {"daxo_port_usb", "DaxoNoSuchEntry", "DaxoNoSuchEntry is missing from libdaxo_port_usb.so",
       ""},
      // Both places it looks are named: beside the program, and the build tree.
      {"daxo_no_such_tool", "DaxoMake", "libdaxo_no_such_tool.so was not found in ",
       "/daxo-eval or /"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ToolLibrarySymbol(c.library, c.symbol, &why), nullptr) << c.library;
    EXPECT_EQ(why.rfind(c.whyStarts, 0), 0u) << why;
    EXPECT_NE(why.find(c.whyAlsoSays), std::string::npos) << why;
  }
}

}  // namespace
