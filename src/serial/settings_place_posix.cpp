// Where the settings store lives on Linux: an INI file below ConfigHome().
#include <QSettings>

#include "serial/port_names.h"
#include "serial/settings_store.h"

std::string PortSettingsStore::FilePath() { return ConfigHome() + "/DAXO/Eval.conf"; }

std::unique_ptr<QSettings> PortSettingsStore::OpenStore() {
  return std::make_unique<QSettings>(QString::fromStdString(FilePath()), QSettings::IniFormat);
}
