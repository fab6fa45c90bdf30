// SPDX-License-Identifier: GPL-3.0-or-later
// BlockingProgrammer: the programmer's operations run to their end, for a
// program without a window (the command line). Each call starts the
// operation and runs an event loop of its own until the operation says it
// has ended, so the timers that drive the core, the reports and an
// interrupt's cancel all go on meanwhile. A window never uses it: it starts
// the operations and goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "production/module_programmer.h"

class BlockingProgrammer {
 public:
  explicit BlockingProgrammer(ModuleProgrammer& programmer) : programmer_(programmer) {}

  CommandResult Send(const std::string& command, ModuleType moduleType);
  CommandResult SendDirect(const std::string& command);
  // Reads `count` addresses from `first`: values[i] is empty where the
  // module gave no byte.
  JobResult Read(int first, int count, std::vector<std::optional<uint8_t>>* values);
  // The bytes that answered; *unanswered lists the other addresses.
  MemoryBytes ReadBytes(int first, int count, std::vector<int>* unanswered, JobResult* job);
  ProgramResult Write(const MemoryBytes& bytes, ModuleType moduleType, bool verify);
  ProgramResult Apply(const ModuleProfile& profile);

  const ReadDetail& LastRead() const { return programmer_.LastRead(); }
  void CancelAfterCommandInFlight(int boundMs) { programmer_.CancelAfterCommandInFlight(boundMs); }
  bool Cancelled() const { return programmer_.Cancelled(); }

 private:
  ModuleProgrammer& programmer_;
};
