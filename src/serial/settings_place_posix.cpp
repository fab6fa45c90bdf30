// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings store lives on Linux: an INI file below ConfigHome().
//
// Qt's store would open the file itself: a read of a FIFO waits for ever
// for a writer, and a save replaces whatever the name leads to (a link to
// /dev/null left a regular file in the device's place). So Qt works on a
// private copy in a temporary folder, filled from the file by
// ReadWholeFile (regular files only, never waiting) and put back by
// WriteWholeFile (a temporary file and a rename; a character device
// written in place; anything else refused).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <map>
#include <mutex>

#include "common/whole_file.h"
#include "serial/port_names.h"
#include "serial/settings_store.h"

namespace {

// Far beyond any settings file the program writes; a bigger file is not
// read (the store starts empty, as for a damaged file).
constexpr size_t kLargestStore = 16 * 1024 * 1024;

// What a save that did not reach the file held: the values still hold for
// this run (as Qt's own store keeps them), until a save reaches the file.
// By the file's path, as the environment names it.
std::mutex g_unsavedMutex;
std::map<std::string, std::string> g_unsaved;

// The temporary folder and the copy in it, made before the QSettings on it.
struct PrivateFolder {
  QTemporaryDir folder;
  QString copy;
  PrivateFolder() : copy(folder.filePath(QStringLiteral("Eval.conf"))) {
    std::string bytes;
    const std::string path = PortSettingsStore::FilePath();
    std::unique_lock<std::mutex> lock(g_unsavedMutex);
    if (const auto unsaved = g_unsaved.find(path); unsaved != g_unsaved.end()) {
      bytes = unsaved->second;
    } else if (!ReadWholeFile(path, kLargestStore, &bytes).empty()) {
      bytes.clear();  // missing, not a regular file, too big: nothing stored
    }
    lock.unlock();
    QFile file(copy);
    if (file.open(QIODevice::WriteOnly))
      file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
};

class PrivateCopy : private PrivateFolder, public QSettings {
 public:
  PrivateCopy() : PrivateFolder(), QSettings(copy, QSettings::IniFormat) {}
};

}  // namespace

std::string PortSettingsStore::FilePath() { return ConfigHome() + "/DAXO/Eval.conf"; }

std::unique_ptr<QSettings> PortSettingsStore::OpenStore() {
  return std::make_unique<PrivateCopy>();
}

std::string PortSettingsStore::Publish(QSettings& settings) {
  QFile copy(settings.fileName());
  if (!copy.open(QIODevice::ReadOnly)) return FilePath() + " cannot be written";
  const QByteArray bytes = copy.readAll();
  const std::string path = FilePath();
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  const std::string why = WriteWholeFile(path, bytes.toStdString());
  std::lock_guard<std::mutex> lock(g_unsavedMutex);
  if (why.empty()) {
    g_unsaved.erase(path);
  } else {
    g_unsaved[path] = bytes.toStdString();
  }
  return why;
}
