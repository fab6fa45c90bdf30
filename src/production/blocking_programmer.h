// BlockingProgrammer: the programmer's operations run to their end, for a
// program without a window (the command line). Each call starts the
// operation and runs an event loop of its own until the operation says it
// has ended, so the timers that drive the core, the reports and an
// interrupt's cancel all go on meanwhile. A window never uses it: it starts
// the operations and goes on.
#pragma once

#include <string>
#include <vector>

#include "production/module_programmer.h"

class BlockingProgrammer {
 public:
  explicit BlockingProgrammer(ModuleProgrammer& programmer) : programmer_(programmer) {}

  CommandResult Send(const std::string& command, int moduleType);
  CommandResult SendDirect(const std::string& command);
  // The bytes that answered; *unanswered lists the other addresses.
  MemoryBytes ReadBytes(int first, int count, std::vector<int>* unanswered, JobResult* job);
  ProgramResult Write(const MemoryBytes& bytes, int moduleType, bool verify);
  ProgramResult Apply(const ModuleProfile& profile);

  const ReadDetail& LastRead() const { return programmer_.LastRead(); }
  void CancelAfterCommandInFlight(int boundMs) { programmer_.CancelAfterCommandInFlight(boundMs); }

 private:
  ModuleProgrammer& programmer_;
};
