// SPDX-License-Identifier: GPL-3.0-or-later
// What a window test needs around it: a private settings file and ports
// directory (no default port table), scripted message boxes and dialogs.
// On Windows the settings are the registry's program key, emptied before
// and after each test, and a ports-directory entry is a text file naming
// the device.
#pragma once

#include <QSettings>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "scripted_boxes.h"
#include "scripted_dialogs.h"
#include "serial/port_names.h"
#include "serial/settings_store.h"
#include "temp_dir.h"

class WindowEnvironment {
 public:
  TempDir home;
  ScopedEnv xdg{"XDG_CONFIG_HOME", home.Path()};
  ScopedEnv ports{"DAXO_PORT_DIR", home.Path() + "/ports"};
  ScopedEnv noDefaults{"DAXO_NO_DEFAULT_PORTS", "1"};
  ScriptedBoxes boxes;
  ScriptedDialogs dialogs;

  WindowEnvironment() {
    std::filesystem::create_directories(home.Path() + "/ports");
    ClearStore();
  }
  ~WindowEnvironment() { ClearStore(); }

  // Makes `device` reachable as `name` ("COM1").
  void Register(const std::string& name, const std::string& device) {
    std::error_code ignored;
    std::filesystem::remove(PortEntry(name), ignored);
#ifdef _WIN32
    std::ofstream(PortEntry(name)) << device << "\n";
#else
    std::filesystem::create_symlink(device, PortEntry(name), ignored);
#endif
  }
  void Unregister(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(PortEntry(name), ignored);
  }
  std::string PortEntry(const std::string& name) const {
    return home.Path() + "/ports/" + PortEntryName(ComPortNumber(name));
  }

  // Writes stored settings as a run before this one left them.
  void Store(const std::string& com, const std::string& baud = "19200",
             const std::string& bits = "8", const std::string& stop = "1",
             const std::string& flow = "NONE", const std::string& done = "1") {
    const auto store = OpenStore();
    QSettings& settings = *store;
    settings.beginGroup("RS232_1");
    settings.setValue("Com", QString::fromStdString(com));
    settings.setValue("Baud", QString::fromStdString(baud));
    settings.setValue("Bits", QString::fromStdString(bits));
    settings.setValue("Stop", QString::fromStdString(stop));
    settings.setValue("Flow", QString::fromStdString(flow));
    settings.setValue("Done", QString::fromStdString(done));
  }
  std::string Stored(const char* name) const {
    return OpenStore()
        ->value(QStringLiteral("RS232_1/") + QLatin1String(name))
        .toString()
        .toStdString();
  }
  bool HasStore() const { return OpenStore()->contains(QStringLiteral("RS232_1/Done")); }

  // The settings store as the program opens it.
  static std::unique_ptr<QSettings> OpenStore() {
#ifdef _WIN32
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("DAXO"), QStringLiteral("Eval"));
#else
    return std::make_unique<QSettings>(QString::fromStdString(PortSettingsStore::FilePath()),
                                       QSettings::IniFormat);
#endif
  }

 private:
  // Each Linux test has a settings home of its own; Windows has one registry.
  static void ClearStore() {
#ifdef _WIN32
    OpenStore()->clear();
#endif
  }
};
