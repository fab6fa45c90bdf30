// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows build does its own way, run under wine: the port
// settings are values of the program's registry key, the tool libraries
// load from the program's own folder and nowhere else, and a port is
// described with its USB details read through the library beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/tool_library.h"
#include "serial/port_info.h"
#include "serial/port_usb.h"
#include "serial/serial_device.h"
#include "serial/settings_store.h"
#include "virtual_module.h"

namespace {

const wchar_t* const kProgramKey = L"Software\\DAXO\\Eval";

// The text of a REG_SZ value of HKEY_CURRENT_USER\`key`, or "(missing)".
std::wstring RegistryText(const std::wstring& key, const wchar_t* value) {
  wchar_t text[256];
  DWORD size = sizeof text;
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS)
    return L"(missing)";
  return text;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  const std::string exe(path, n);
  return exe.substr(0, exe.find_last_of("\\/"));
}

// The port the virtual module is on (scripts/windows-test makes it COM10).
std::string ModulePort() {
  const char* port = std::getenv("DAXO_TEST_PORT");
  return port && *port ? port : "COM10";
}

class WindowsSettings : public ::testing::Test {
 protected:
  WindowsSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey); }
  ~WindowsSettings() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey); }
};

}  // namespace

TEST_F(WindowsSettings, PortSettingsAreValuesOfTheProgramsKey) {
  EXPECT_EQ(PortSettingsStore::FilePath(), "HKEY_CURRENT_USER\\Software\\DAXO\\Eval");
  PortSettingsStore store("Software\\DAXO\\Eval\\RS232_1");
  ASSERT_EQ(store.WriteAll({{"Com", "COM10"}, {"Baud", "19200"}, {"Flow", "NONE"}, {"Done", "1"}}),
            "");
  const std::wstring key = std::wstring(kProgramKey) + L"\\RS232_1";
  EXPECT_EQ(RegistryText(key, L"Com"), L"COM10");
  EXPECT_EQ(RegistryText(key, L"Baud"), L"19200");
  EXPECT_EQ(RegistryText(key, L"Flow"), L"NONE");
  EXPECT_EQ(RegistryText(key, L"Done"), L"1");
  // Another key path is a key of its own below the program's.
  ASSERT_EQ(PortSettingsStore("Software\\DAXO\\Eval\\Display").WriteAll({{"ShowStatus", "1"}}), "");
  EXPECT_EQ(RegistryText(std::wstring(kProgramKey) + L"\\Display", L"ShowStatus"), L"1");
}

TEST_F(WindowsSettings, ValuesSetByHandReadAsTheirText) {
  // "Done" as a number (REG_DWORD), as someone may set it with regedit.
  const std::wstring key = std::wstring(kProgramKey) + L"\\RS232_1";
  const DWORD zero = 0, one = 1;
  ASSERT_EQ(
      ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Done", REG_DWORD, &zero, sizeof zero),
      ERROR_SUCCESS);
  EXPECT_EQ(PortSettingsStore("").ReadDone(), PortSettingsStore::Done::Zero);
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Done", REG_DWORD, &one, sizeof one),
            ERROR_SUCCESS);
  EXPECT_EQ(PortSettingsStore("").ReadDone(), PortSettingsStore::Done::NonZero);
  // A "Done" that is no number is damaged, as in the settings file.
  const wchar_t text[] = L"yes";
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Done", REG_SZ, text, sizeof text),
            ERROR_SUCCESS);
  EXPECT_TRUE(PortSettingsStore("").DoneIsDamaged());
}

TEST(WindowsToolLibraries, LoadFromTheProgramsFolderAndNowhereElse) {
  std::string why;
  EXPECT_NE(ToolLibrarySymbol("daxo_port_usb", kReadUsbDetailsSymbol, &why), nullptr) << why;
  EXPECT_NE(ToolLibrarySymbol("daxo_charts", "DaxoMakeChartPanel", &why), nullptr) << why;
  EXPECT_EQ(ToolLibrarySymbol("daxo_port_usb", "NoSuchEntry", &why), nullptr);
  EXPECT_EQ(why, "NoSuchEntry is missing from daxo_port_usb.dll");

  // A library planted in the current folder is not looked for there.
  const std::filesystem::path planted =
      std::filesystem::temp_directory_path() / "daxo-planted-library";
  std::filesystem::create_directories(planted);
  std::ofstream(planted / "daxo_planted.dll") << "not a library";
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(planted);
  why.clear();
  EXPECT_EQ(ToolLibrarySymbol("daxo_planted", "Anything", &why), nullptr);
  EXPECT_EQ(why, "daxo_planted.dll was not found in " + ProgramFolder());
  std::filesystem::current_path(before);
  std::filesystem::remove_all(planted);
}

TEST(WindowsPorts, ThePortIsDescribedWithItsUsbDetailsRead) {
  const PortDescription port = DescribePort(ModulePort());
  EXPECT_EQ(port.device, "\\\\.\\" + ModulePort());
  // The USB library answered: the module's line is no USB adapter.
  EXPECT_EQ(port.detailsMissing, "");
  EXPECT_FALSE(port.usb);
  EXPECT_EQ(DescriptionText(port).rfind(ModulePort() + " -> \\\\.\\" + ModulePort(), 0), 0u)
      << DescriptionText(port);
}

// The suites' virtual module on Windows: its side of a port pair the host
// joins, the program's side opened as the program opens a port.
TEST(WindowsVirtualModule, EchoesAndAnswersOverAPortPair) {
  VirtualModule module;
  std::string error;
  auto port = SerialDevice::Open(module.PortPath(), &error);
  ASSERT_TRUE(port) << module.PortPath() << ": " << error;
  ASSERT_TRUE(port->SetLineSettings(LineSettings{}));
  ASSERT_EQ(port->WriteSome("QX_CMD#T3", 9), 9);
  std::string got;
  char buffer[256];
  for (int i = 0; i < 100 && got.size() < 9; ++i) {
    if (port->Wait(SerialDevice::WaitFor::Input, nullptr, 100) != SerialDevice::WaitResult::Ready)
      continue;
    const long n = port->Read(buffer, sizeof buffer, &error);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "QX_CMD#T3");
  EXPECT_TRUE(module.WaitUntil(
      [](const std::string& received, const std::string&) { return received == "QX_CMD#T3"; }));
}
