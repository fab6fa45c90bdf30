// ProfileItems: File, "Save Module Profile..." reads the whole memory into
// a profile file; "Apply Module Profile..." sends a profile's commands,
// writes its bytes and reads them back. Both run the same programmer as
// the command line, on the window's own module core.
#pragma once

#include "main/tools/tool_context.h"

class QAction;

class ProfileItems {
 public:
  // Adds both items to the File menu before "Change RS232 Settings".
  explicit ProfileItems(const ToolContext& context);

  QAction* SaveItem() const { return save_; }
  QAction* ApplyItem() const { return apply_; }

 private:
  void Save();
  void Apply();
  // False, after saying why, when no profile may be read or written now.
  bool MayStart(int moduleType);

  ToolContext context_;
  QAction* save_;   // a child of the window
  QAction* apply_;  // a child of the window
};
