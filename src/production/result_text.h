// The words for what a programming run came to, shared by the command
// line's output and the window's result box.
#pragma once

#include <string>
#include <vector>

#include "production/module_programmer.h"

// "echo mismatch", "no answer", "no value".
const char* NotConfirmedText(NotConfirmed why);

// One line each: every byte not confirmed, the confirmed count, the
// verified count and the addresses that differ, and why it stopped:
//   0x1E: not confirmed (echo mismatch)
//   1 of 2 bytes confirmed    ("2 of 2 bytes sent (...)" to a transmit-only module)
//   2 of 2 bytes verified
//   differ at: 0x1E (wrote 34, read 35), 0x40 (wrote AB, no answer)
//   stopped: the port lost its line; 30 bytes not sent, from 0x0A
std::vector<std::string> ResultLines(const ProgramResult& result);
