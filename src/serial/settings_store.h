// SPDX-License-Identifier: GPL-3.0-or-later
// The stored settings of a port, in the per-user settings store.
//
// A key path such as "Software\DAXO\Eval\RS232_1" is kept as the group
// "RS232_1" of the INI file $XDG_CONFIG_HOME/DAXO/Eval.conf (~/.config when
// XDG_CONFIG_HOME is unset); any other path becomes a group of its own, its
// backslashes turned into slashes, and an empty path means "RS232_1".
// WriteAll writes several values in one save that reaches the file at once,
// so the file never holds some of them new and some old.
//
// On Linux the file goes by the rules of every other file the program
// saves (common/whole_file.h): it is read without waiting and only when it
// is a regular file, and written through a temporary file and a rename; a
// character device it names (/dev/null) is written in place and a FIFO,
// socket or block device is refused, never replaced. Qt's store works on a
// private copy, so it never opens the file itself.
//
// On Windows the store is the registry, in Qt's native format: the key
// HKEY_CURRENT_USER\Software\DAXO\Eval, with the same groups and values
// (settings_place_win32.cpp; settings_place_posix.cpp has the INI file).
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QSettings;

class PortSettingsStore {
 public:
  // How the "Done" value reads.
  enum class Done { Missing, Zero, NonZero };

  explicit PortSettingsStore(const std::string& keyPath);
  ~PortSettingsStore();

  // The INI file, or on Windows the registry key.
  static std::string FilePath();

  // The text of a value, "" when it is missing.
  std::string ReadString(const char* name) const;
  // The "Done" value; raises EConvertError when it is not an integer.
  Done ReadDone() const;
  // True when "Done" is there but does not read as an integer.
  bool DoneIsDamaged() const;

  // Writes the values in one save. Returns "" when they reached the file,
  // else why they did not ("…/Eval.conf is a folder", …).
  std::string WriteAll(const std::vector<std::pair<const char*, std::string>>& values);

 private:
  static std::unique_ptr<QSettings> OpenStore();  // per platform
  // After a sync without error: puts what `settings` holds where the store
  // lives; "" or why not (per platform; nothing to do for the registry).
  static std::string Publish(QSettings& settings);
  std::unique_ptr<QSettings> settings_;
  QString group_;
};
