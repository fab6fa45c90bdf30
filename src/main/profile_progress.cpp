/*
 * Shows a window-modal progress dialog while a module programmer works. The constructor sets it
 * up, Attach wires its Cancel signal to the programmer and shows it, and each Progress call
 * updates the bar and label. Auto-close and auto-reset are off, so the dialog stays up at the end
 * until its owner ends it.
 */
#include "main/profile_progress.h"

ProfileProgress::ProfileProgress(QWidget* parent, const QString& title) : dialog_(parent) {
  dialog_.setObjectName(QStringLiteral("ProfileProgress"));
  dialog_.setWindowTitle(title);
  dialog_.setWindowModality(Qt::WindowModal);  // the window waits; its timers go on
  // A zero minimum duration shows the dialog at once, with no delay.
  dialog_.setMinimumDuration(0);
  dialog_.setAutoClose(false);
  dialog_.setAutoReset(false);
  dialog_.setLabelText(QStringLiteral("Starting..."));
}

void ProfileProgress::Attach(ModuleProgrammer& programmer) {
  // The programmer is captured by reference, so it must outlive the dialog.
  QObject::connect(&dialog_, &QProgressDialog::canceled, [&programmer] { programmer.Cancel(); });
  dialog_.show();
}

void ProfileProgress::Progress(const std::string& stage, int done, int total) {
  static const std::pair<const char*, const char*> kWords[] = {
      {"read", "Reading"}, {"write", "Writing"}, {"verify", "Verifying"}};
  QString verb = QString::fromStdString(stage);
  // Known stages get a verb. Any other stage name is shown as given.
  for (const auto& [name, word] : kWords)
    if (stage == name) verb = QString::fromLatin1(word);
  // The maximum is set before the value, so the value is checked against the new range.
  dialog_.setMaximum(total);
  dialog_.setValue(done);
  dialog_.setLabelText(QStringLiteral("%1: %2 of %3 bytes").arg(verb).arg(done).arg(total));
}
