// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes that a text typed by the user puts on the wire: its characters
// in the module's 8-bit character set (Latin-1), one byte each.
#pragma once

#include <QString>
#include <string>

// Raises an error naming the first character that is not in the 8-bit set,
// before anything is written: it would otherwise go out as "?".
std::string ModuleText(const QString& text);

// The same with hex escapes: "\xNN" (two hex digits) is the byte NN and
// "\\" one backslash; any other backslash is itself. A "\x" without two
// hex digits raises an error that shows how to write one.
std::string ModuleTextWithEscapes(const QString& text);
