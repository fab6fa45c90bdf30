// WindowReports: shows what the module core reports in the window: the
// read-all listing in Memo1 and the write jobs' progress in ProgressBar2
// and CGauge3.
#pragma once

#include "core/module_events.h"

class TForm1;

class WindowReports final : public ModuleEvents {
 public:
  explicit WindowReports(TForm1& form) : form_(form) {}

  void ListingCleared() override;
  void Listed(const std::string& text) override;
  void WriteProgress(JobKind kind, int remaining) override;

 private:
  TForm1& form_;
};
