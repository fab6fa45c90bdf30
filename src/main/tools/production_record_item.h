// SPDX-License-Identifier: GPL-3.0-or-later
// ProductionRecordItem: File, "Production Record..." chooses the database
// the window records to (sqlite:FILE or postgresql://..., the station's
// name, and whether the module's label is asked before each module), kept
// in the settings under the group "ProductionRecord" (Url, Station,
// AskLabel); an empty database records nothing. A database is tried when
// chosen, so a wrong one is said then, not at the next module. Each profile
// the window applies is then a row of the production record, as
// `daxo-cli apply --record-to` makes one: the profile's name and SHA-256,
// the bytes the module confirmed, the counts and the result.
//
// Main thread only.
#pragma once

#include <string>

#include "main/tools/tool_context.h"
#include "profile/memory_bytes.h"

class QAction;
struct ProgramResult;

class ProductionRecordItem {
 public:
  static constexpr const char* kStoreKey = "Software\\DAXO\\Eval\\ProductionRecord";

  // Adds the item to the File menu before "Change RS232 Settings".
  explicit ProductionRecordItem(const ToolContext& context);

  QAction* Item() const { return item_; }
  // Whether a database is chosen.
  bool Recording() const;

  // What one operation's row needs from before it starts.
  struct Start {
    std::string label;
    std::string started;
    long long startedMs = 0;  // since the epoch, for the module's seconds
  };
  // Before an operation: the module's label, asked when the choice says
  // so. False when the user cancelled the question (nothing is to be done).
  bool Begin(Start* start);
  // After a profile was applied from `path`: its row; a row that cannot
  // be kept is said in a box.
  void ProfileApplied(const Start& start, const std::string& path, const MemoryBytes& bytes,
                      const ProgramResult& result);

 private:
  void Choose();

  ToolContext context_;
  QAction* item_;  // a child of the window
};
