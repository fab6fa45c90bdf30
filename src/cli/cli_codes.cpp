// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_codes.h"

#include "core/outcome_words.h"

const char* CommandEndCode(CommandEnd end) { return Code(end); }

const char* NotConfirmedCode(NotConfirmed why) { return Code(why); }

// A completed job has no stop reason, so its code is the empty string rather than a word.
const char* JobEndCode(JobEnd end) { return end == JobEnd::Completed ? "" : Code(end); }
