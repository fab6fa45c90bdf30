// SPDX-License-Identifier: GPL-3.0-or-later
// The record's schema and its version. The program makes the tables in an
// empty database, and refuses one whose schema_version is newer than it
// knows (a later program has changed the tables; writing as this one would
// spoil them). A later version of the program migrates from each older
// version in EnsureRecordSchema, one step a version.
#pragma once

#include <string>

class SqlConnection;

// The schema this program writes.
constexpr int kRecordSchemaVersion = 1;

// Makes the tables when there are none; "" when the database is ready,
// else why not (a newer schema, no right to write, a fault of the engine).
std::string EnsureRecordSchema(SqlConnection& sql);
