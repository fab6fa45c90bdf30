// The program's version and the commit it was built from.
#pragma once

#include <string>

// "daxo-cli 2.03 (build 7d40a8f1c2ab)"
std::string CliVersionText();
