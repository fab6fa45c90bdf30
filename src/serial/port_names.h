// SPDX-License-Identifier: GPL-3.0-or-later
// Port names: the program speaks of ports as "COM1" … "COM100"; this module
// says which device each name stands for.
//
//  1. A name beginning with "/" is a device path and is used as given.
//  2. "COMn" (any letter case, n = 1 … 100) is looked up in the ports
//     directory: $DAXO_PORT_DIR, or else $XDG_CONFIG_HOME/DAXO/ports (with
//     ~/.config for an unset XDG_CONFIG_HOME). An entry named "COMn" there,
//     usually a symbolic link to a device, wins.
//  3. Otherwise the fixed default table applies:
//        COM1  … COM4   ->  /dev/ttyS0   … /dev/ttyS3
//        COM5  … COM20  ->  /dev/ttyUSB0 … /dev/ttyUSB15
//        COM21 … COM36  ->  /dev/ttyACM0 … /dev/ttyACM15
//     and COM37 … COM100 have no default device. With the environment
//     variable DAXO_NO_DEFAULT_PORTS set (non-empty) the table is not used:
//     only the ports directory names ports.
//  Anything else names no device: the empty path, which never opens.
//
// On Windows (port_names_win32.cpp) "COMn" is the device "\\.\COMn" and
// there is no default table; the ports directory ($DAXO_PORT_DIR, else
// %APPDATA%\DAXO\ports) is consulted only when DAXO_PORT_DIR is set, for
// tests: an entry "port-COMn" there is a text file naming the device (a
// file named "COMn" would be the device COMn itself, in any folder).
#pragma once

#include <string>

// The per-user configuration folder: $XDG_CONFIG_HOME, else $HOME/.config,
// else (HOME unset) the .config folder of the user's home in the password
// database. The settings file and the ports directory live below it.
std::string ConfigHome();

// The ports directory in force now (it follows the environment).
std::string PortDirectory();

// The name of the ports directory's entry for "COMn" ("COMn"; on Windows
// "port-COMn").
std::string PortEntryName(int n);

// The device path for `name`, or "" when the name stands for no device.
std::string ResolvePortName(const std::string& name);

// n for a name "COMn" (any letter case) with n in 1 … 100, else 0.
int ComPortNumber(const std::string& name);

// The device of "COMn" in the default table, or "" (no directory lookup).
std::string DefaultPortDevice(int n);
