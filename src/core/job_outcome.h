// SPDX-License-Identifier: GPL-3.0-or-later
// What a front end tells the user when a write job ends with bytes that the
// module did not confirm: how many it confirmed of how many, the first few
// addresses that failed and why, and where the job stopped.
#pragma once

#include <string>

#include "core/module_events.h"

// Empty when there is nothing to tell: every byte confirmed, a blind job
// (which cannot know), a read-all, a job that another one replaced, or one
// that found no port (NothingSentText says that).
std::string UnconfirmedBytesText(const JobResult& result);

// The question Exit asks while a write job runs.
std::string StopWritingQuestion(const JobResult& running);

// Why a command or job sent nothing, and how to choose a port.
extern const char* const kNothingSentText;
