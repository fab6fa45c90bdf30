// Runs the production programmer on the window's own module core, with a
// progress window whose Cancel stops it: what the profile items and the
// channel plan's "Read From Module" share. While it runs, the programmer
// sees the core's reports and says the outcome itself.
#pragma once

#include <functional>

#include "main/tools/tool_context.h"

class ModuleProgrammer;

void RunProgrammer(const ToolContext& context, const char* title,
                   const std::function<void(ModuleProgrammer&)>& work);
