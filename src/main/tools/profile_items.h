// SPDX-License-Identifier: GPL-3.0-or-later
// ProfileItems: File, "Save Module Profile..." reads the whole memory into
// a profile file; "Apply Module Profile..." sends a profile's commands,
// writes its bytes and reads them back. Both run the same programmer as
// the command line, on the window's own module core.
#pragma once

#include <string>

#include "main/tools/tool_context.h"

class ProductionRecordItem;
class ProgrammerRunner;
class QAction;
struct BytesRead;
struct ProgramResult;
struct ReadDetail;

class ProfileItems {
 public:
  // Adds both items to the File menu before "Change RS232 Settings"; runs
  // the programmer through `runner`; each profile applied is a row of `record`.
  ProfileItems(const ToolContext& context, ProgrammerRunner& runner, ProductionRecordItem& record);

  QAction* SaveItem() const { return save_; }
  QAction* ApplyItem() const { return apply_; }

 private:
  void Save();
  // What the read for Save came to, saved to `path` (or why not).
  void SaveRead(const std::string& path, ModuleType moduleType, const BytesRead& read,
                const ReadDetail& detail);
  void Apply();
  static void ShowApplied(const ProgramResult& result);
  // False, after saying why, when no profile may be read or written now.
  bool MayStart(const char* title, ModuleType moduleType);

  ToolContext context_;
  ProgrammerRunner& runner_;
  ProductionRecordItem& record_;
  QAction* save_;   // a child of the window
  QAction* apply_;  // a child of the window
};
