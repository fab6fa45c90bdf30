// SPDX-License-Identifier: GPL-3.0-or-later
// ProfileProgress: the window's progress while a module profile is saved
// or applied: a window-modal progress dialog ("ProfileProgress") whose
// Cancel stops the programmer; what is done is said by the result.
#pragma once

#include <QProgressDialog>
#include <string>

#include "production/module_programmer.h"

class QProgressBar;

class ProfileProgress final : public ProgrammerListener {
 public:
  ProfileProgress(QWidget* parent, const QString& title);
  void Attach(ModuleProgrammer& programmer);

  void Progress(const std::string& stage, int done, int total) override;

 private:
  QProgressDialog dialog_;
  QProgressBar* bar_;  // the dialog's
};
