#include "main/tools/programmer_run.h"

#include <QMainWindow>

#include "main/profile_progress.h"
#include "main/window_reports.h"
#include "production/module_programmer.h"

namespace {

// The programmer sees the core's reports while it runs, and no longer after.
class ProgrammerAttached {
 public:
  ProgrammerAttached(WindowReports& reports, ModuleProgrammer& programmer) : reports_(reports) {
    reports_.SetProgrammer(&programmer);
  }
  ~ProgrammerAttached() { reports_.SetProgrammer(nullptr); }
  ProgrammerAttached(const ProgrammerAttached&) = delete;
  ProgrammerAttached& operator=(const ProgrammerAttached&) = delete;

 private:
  WindowReports& reports_;
};

}  // namespace

void RunProgrammer(const ToolContext& context, const char* title,
                   const std::function<void(ModuleProgrammer&)>& work) {
  ProfileProgress progress(&context.window, QString::fromLatin1(title));
  ModuleProgrammer programmer(&progress);
  programmer.Attach(context.core);
  ProgrammerAttached attached(context.reports, programmer);
  progress.Attach(programmer);
  work(programmer);
}
