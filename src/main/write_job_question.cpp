// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/write_job_question.h"

#include "common/message_boxes.h"
#include "core/job_outcome.h"
#include "core/module_core.h"

bool WriteJobMayStop(ModuleCore& core, const char* title) {
  JobResult running;
  // WriteJobRunning fills `running` with the job the question describes; with no job there is
  // nothing to ask.
  if (!core.WriteJobRunning(&running)) return true;
  // Any answer but Yes keeps writing.
  if (Boxes().Show(title, StopWritingQuestion(running), BoxIcon::Question,
                   BoxButtons::YesNoDefaultNo) != BoxResult::Yes) {
    return false;
  }
  core.StopLoops();
  return true;
}
