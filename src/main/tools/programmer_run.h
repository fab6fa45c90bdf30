// SPDX-License-Identifier: GPL-3.0-or-later
// ProgrammerRunner: the production programmer on the window's own module
// core, one operation at a time, each with a progress window whose Cancel
// stops it: what the profile items and the channel plan's "Read From
// Module" share. While an operation runs, the programmer sees the core's
// reports and says the outcome itself.
//
// The window goes on while it runs (its timers drive the core; no nested
// event loop): an operation starts with Begin and the programmer's call,
// and its handler calls End before it shows the outcome.
//
// Main thread only.
#pragma once

#include <memory>

#include "main/tools/tool_context.h"

class ModuleProgrammer;
class FocusReturn;
class ProfileProgress;
class QWidget;

class ProgrammerRunner {
 public:
  explicit ProgrammerRunner(const ToolContext& context);
  ~ProgrammerRunner();

  // From Begin until End.
  bool Running() const { return progress_ != nullptr; }
  // Shows the progress window titled `title`, owned by `owner` (the window
  // that started the operation), and gives a fresh programmer, attached to
  // the core and its reports, for one operation.
  ModuleProgrammer& Begin(const char* title, QWidget& owner);
  // The programmer of the operation that runs (or ran last).
  ModuleProgrammer& Programmer() { return *programmer_; }
  // Closes the progress window and gives the keyboard back to the window and
  // control that had it when the operation began; the programmer no longer
  // sees the core's reports. Called from the operation's handler: the programmer itself is
  // let go at the next Begin, never on its own call.
  void End();

 private:
  ToolContext context_;
  std::unique_ptr<ProfileProgress> progress_;
  std::unique_ptr<FocusReturn> focusReturn_;
  std::unique_ptr<ModuleProgrammer> programmer_;
};
