// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' version, the commit they were built from and their licence:
// one text for `daxo-eval --version`, `daxo-cli --version`,
// `daxo-module-sim --version` and the window's Help, "About...".
#pragma once

#include <string>

// "daxo-cli 2.03 (build 7d40a8f1c2ab)": the commit is "unknown" outside a
// git checkout and ends in "+modified" when the tree differed from it.
std::string VersionLine(const std::string& program);

// The licence in one line, "GPL-3.0-or-later", and the short notice that
// goes with it.
extern const char* const kLicenceId;
std::string LicenceNotice();

// VersionLine, then the licence notice: what --version prints.
std::string VersionText(const std::string& program);
