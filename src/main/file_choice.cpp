// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/file_choice.h"

#include <QFileDialog>

#include "common/whole_file.h"
#include "serial/modal_dialogs.h"

// Returns "" both on cancel and when the dialog hands back no file.
std::string ChooseFileToWrite(QWidget* parent, const QString& caption, const QString& filter,
                              const QString& suffix) {
  QFileDialog dialog(parent, caption, QString(), filter);
  // The object name is how the dialog can be told apart when driven through Dialogs().
  dialog.setObjectName(QStringLiteral("FileToWrite"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile with AcceptSave takes a name that does not exist yet. setDefaultSuffix then turns
  // "run" into "run.log" when suffix is "log".
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(suffix);
  // The same dialog everywhere, and one that the dialog seam can drive.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return "";
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? "" : files.first().toStdString();
}

std::string SaveToChosenFile(QWidget* parent, const QString& caption, const QString& filter,
                             const QString& suffix, const std::function<std::string()>& bytes) {
  // bytes() runs only after a path was chosen, so a cancel never builds the content.
  const std::string path = ChooseFileToWrite(parent, caption, filter, suffix);
  return path.empty() ? "" : WriteWholeFile(path, bytes());
}

std::string ChooseFileToRead(QWidget* parent, const QString& caption, const QString& filter) {
  QFileDialog dialog(parent, caption, QString(), filter);
  dialog.setObjectName(QStringLiteral("FileToRead"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // ExistingFile lets the dialog accept only a file already on disk.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return "";
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? "" : files.first().toStdString();
}
