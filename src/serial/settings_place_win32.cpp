// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings store lives on Windows: the registry, where Qt's native
// format puts organisation "DAXO", application "Eval" for the user.
#include <QSettings>

#include "serial/settings_store.h"

std::string PortSettingsStore::FilePath() { return "HKEY_CURRENT_USER\\Software\\DAXO\\Eval"; }

std::unique_ptr<QSettings> PortSettingsStore::OpenStore() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("DAXO"), QStringLiteral("Eval"));
}

std::string PortSettingsStore::Publish(QSettings&) { return ""; }  // the registry has it already
