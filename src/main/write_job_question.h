// SPDX-License-Identifier: GPL-3.0-or-later
// The question asked before something that would cut a running write job
// short (Exit, Find Module): leaving then would leave a half-written table
// in the module, so the user decides.
#pragma once

class ModuleCore;

// True when nothing is being written, or when the user chose to stop
// writing (the job is then stopped); false when the user keeps writing.
// `title` names what asks ("Find Module").
bool WriteJobMayStop(ModuleCore& core, const char* title);
