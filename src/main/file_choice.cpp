#include "main/file_choice.h"

#include <QFileDialog>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "serial/modal_dialogs.h"

std::string ChooseFileToWrite(QWidget* parent, const QString& caption, const QString& filter,
                              const QString& suffix) {
  QFileDialog dialog(parent, caption, QString(), filter);
  dialog.setObjectName(QStringLiteral("FileToWrite"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(suffix);
  // The same dialog everywhere, and one that the dialog seam can drive.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return "";
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? "" : files.first().toStdString();
}

std::string ChooseFileToRead(QWidget* parent, const QString& caption, const QString& filter) {
  QFileDialog dialog(parent, caption, QString(), filter);
  dialog.setObjectName(QStringLiteral("FileToRead"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return "";
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? "" : files.first().toStdString();
}

std::string ReadWholeFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return path + ": " + std::strerror(errno);
  bytes->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  return failed ? path + ": " + std::strerror(readError) : "";
}

std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return path + ": " + std::strerror(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return "";
  return path + ": " + std::strerror(written ? errno : writeError);
}
