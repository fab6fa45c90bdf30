// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/programmer_run.h"

#include <QMainWindow>

#include "main/focus_return.h"
#include "main/tools/profile_progress.h"
#include "main/window_reports.h"
#include "production/module_programmer.h"

ProgrammerRunner::ProgrammerRunner(const ToolContext& context) : context_(context) {}

ProgrammerRunner::~ProgrammerRunner() {
  if (!Running()) return;
  // The window is going: the keyboard has nowhere to return to.
  focusReturn_.reset();
  End();
}

ModuleProgrammer& ProgrammerRunner::Begin(const char* title, QWidget& owner) {
  focusReturn_ = std::make_unique<FocusReturn>();
  progress_ = std::make_unique<ProfileProgress>(owner.window(), QString::fromLatin1(title));
  programmer_ = std::make_unique<ModuleProgrammer>(progress_.get());
  programmer_->Attach(context_.core);
  context_.reports.SetProgrammer(programmer_.get());
  progress_->Attach(*programmer_);
  return *programmer_;
}

void ProgrammerRunner::End() {
  context_.reports.SetProgrammer(nullptr);
  programmer_->Detach();  // reports still on their way find no listener
  progress_.reset();
  if (focusReturn_) focusReturn_->Restore();
}
