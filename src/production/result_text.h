// SPDX-License-Identifier: GPL-3.0-or-later
// The words for what a programming run came to, shared by the command
// line's output and the window's result box.
#pragma once

#include <string>
#include <vector>

#include "production/module_programmer.h"

// The words of each report: core/outcome_words.h (their `result` column).

// One line each: every byte not confirmed, the confirmed count, the
// verified count and the addresses that differ, and why it stopped:
//   0x1E: not confirmed (echo mismatch)
//   1 of 2 bytes confirmed    ("2 of 2 bytes sent (...)" to a transmit-only module)
//   2 of 2 bytes verified
//   differ at: 0x1E (wrote 34, read 35), 0x40 (wrote AB, no answer)
//   stopped: the port lost its line; 30 bytes not sent, from 0x0A
std::vector<std::string> ResultLines(const ProgramResult& result);

// Bytes from a module or a file as a line can show them: printable ASCII
// as it is, every other byte as <XX> (a NUL cuts nothing short).
std::string Shown(const std::string& bytes);
// A message for a terminal: only control bytes as <XX>, so that file names
// in UTF-8 stay readable.
std::string ShownLine(const std::string& text);

// One line each, for the addresses of a read that gave no byte:
//   no answer at: 0x64, 0x65, 0x66
//   wrong answer at 0x10: "ZZ"     (at 0x11: echo mismatch)
//   stopped: the module stopped answering; 153 addresses not read, from 0x67
// Nothing when every address gave its byte.
std::vector<std::string> ReadLines(const ReadDetail& read);
