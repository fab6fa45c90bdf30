// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the production record as the program holds them: a run (one
// command, on one module or a station's several) and each module's run in
// it, with the bytes it left confirmed in the module and the bytes it read.
// A count of -1 and an empty text are stored as NULL.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct RecordRun {
  std::string id;  // a UUID, made by the program: several stations never collide
  std::string station;
  std::string operatorName;  // "" when not given
  std::string command;
  std::string options;  // the command line after the command, as given
  std::string programVersion;
  std::string started;  // UTC, ISO 8601 ("2026-12-14T03:52:41Z")
  std::string ended;    // "" while the run goes on
  int exitStatus = -1;  // -1 while the run goes on
};

struct RecordModule {
  std::string port, device, usbSerial;
  std::string moduleVersion;  // the module's answer to the version query
  std::string label;          // the module's own name on the line ("A17"), "" when none
  std::string result;         // "ok" or why not, as the station report's column
  int confirmed = -1, verified = -1, of = -1;
  double seconds = 0;
  std::string message;  // the first fault in words
  std::string started, ended;
  std::string sourceName, sourceSha256;  // the profile or image written, when there was one
  std::map<int, uint8_t> written;        // address -> the value the module confirmed
  std::map<int, uint8_t> read;           // address -> the value the module gave
};
