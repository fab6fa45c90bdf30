// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/settings_store.h"

#include <QFileInfo>
#include <QSettings>
#include <cstdlib>

#include "common/convert.h"

namespace {

// Prefix stripped from a key path, trailing backslash included, so "Software\DAXO\Eval\RS232_1"
// leaves "RS232_1".
const std::string kProgramKey = "Software\\DAXO\\Eval\\";

QString GroupFor(const std::string& keyPath) {
  std::string group = keyPath.empty() ? "RS232_1" : keyPath;
  // A path without the prefix is kept whole as its group, e.g. "A\B" becomes the group "A/B",
  // since QSettings separates groups with slashes.
  if (group.compare(0, kProgramKey.size(), kProgramKey) == 0) group.erase(0, kProgramKey.size());
  for (char& c : group) {
    if (c == '\\') c = '/';
  }
  return QString::fromStdString(group);
}

}  // namespace

PortSettingsStore::PortSettingsStore(const std::string& keyPath)
    : settings_(OpenStore()), group_(GroupFor(keyPath)) {
  // Every later read of this store is relative to the port's group.
  settings_->beginGroup(group_);
}

PortSettingsStore::~PortSettingsStore() = default;

std::string PortSettingsStore::ReadString(const char* name) const {
  return settings_->value(QLatin1String(name)).toString().toStdString();
}

std::string PortSettingsStore::WriteAll(
    const std::vector<std::pair<const char*, std::string>>& values) {
  // Opened again, so that what another store saved since this one was
  // opened is kept beside these values.
  settings_ = OpenStore();
  // A freshly opened store starts outside any group, so the port's group is entered again before
  // the values are set.
  settings_->beginGroup(group_);
  for (const auto& [name, value] : values) {
    settings_->setValue(QLatin1String(name), QString::fromStdString(value));
  }
  settings_->sync();
  std::string published;
  // Publish runs only after a sync without error; if either step fails, the file and its folder
  // are inspected to say why.
  if (settings_->status() == QSettings::NoError) {
    published = Publish(*settings_);
    if (published.empty()) return "";
  }
  // The store does not say why; the file and its folder do.
  const std::string path = FilePath();
  const QFileInfo file(QString::fromStdString(path));
  const QFileInfo folder(file.absolutePath());
  if (file.isDir()) return path + " is a folder";
  if (folder.exists() && !folder.isDir()) return folder.filePath().toStdString() + " is no folder";
  if (file.exists() && !file.isWritable()) return path + " is read-only";
  if (folder.exists() && !folder.isWritable()) {
    return "the folder " + folder.filePath().toStdString() + " is read-only";
  }
  // When no check explains it, Publish's own reason is kept, or a generic one when the sync itself
  // failed.
  return published.empty() ? path + " cannot be written" : published;
}

bool PortSettingsStore::DoneIsDamaged() const {
  try {
    // ReadDone raises when the text is no integer; any exception counts as damage, while a missing
    // value does not.
    ReadDone();
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

PortSettingsStore::Done PortSettingsStore::ReadDone() const {
  // Presence is decided by the key before any conversion is tried, so an absent Done never raises.
  if (!settings_->contains(QStringLiteral("Done"))) return Done::Missing;
  return StrToInt(ReadString("Done")) != 0 ? Done::NonZero : Done::Zero;
}
