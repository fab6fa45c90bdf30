// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON events of daxo-cli --json, as the manual page's "JSON EVENTS"
// section documents them: each event's fields, the kinds of value each may
// hold, and the codes a code field may take. CheckCliEvent says what is
// wrong with one line; an empty answer means it is an event of the schema.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cli_schema {

// Bit flags, so one field may allow several kinds by OR-ing them, e.g. kString | kNull for a text
// or null.
enum Kind : unsigned {
  kString = 1,
  kInt = 2,
  kNumber = 4,
  kBool = 8,
  kNull = 16,
  kArray = 32,
  kAddress = 64,  // a string "0x00" ... "0xFF"
  kByte = 128,    // a string of two upper-case hexadecimal digits
};

// One field of an event: its name, the OR of the Kind flags it may take, whether it must appear,
// and, when codes is not empty, the only string values allowed.
struct Field {
  const char* name;
  unsigned kinds;
  bool required;
  std::set<std::string> codes = {};  // for a code field: the values it may take
};

// Built once on first call and shared by reference afterwards.
inline const std::set<std::string>& CommandOutcomes() {
  static const std::set<std::string> codes = {"confirmed",  "echoed",    "fast-ack",
                                              "mismatch",   "no-answer", "sent-blind",
                                              "taken-over", "replaced",  "abandoned"};
  return codes;
}

inline const std::set<std::string>& StopCodes() {
  // Stop codes are the listed ones plus every command outcome; the set is built once, and because
  // std::set drops duplicates, shared codes such as no-answer or mismatch appear once.
  static std::set<std::string> codes = [] {
    std::set<std::string> all = {"line-lost",  "no-answer",    "mismatch", "interrupted",
                                 "no-port",    "usage",        "file",     "port",
                                 "taken-over", "module-failed"};
    all.insert(CommandOutcomes().begin(), CommandOutcomes().end());
    return all;
  }();
  return codes;
}

// The fields of a run's end: one module's ("result" of a run on one port,
// "module" of a station run) or the station's, with `more` of its own.
inline std::vector<Field> ResultFields(std::vector<Field> more) {
  // The common fields come first and `more` is appended after them; e.g. the result event adds
  // modules and modulesOk, both optional.
  std::vector<Field> fields = {
      {"ok", kBool, true},
      {"exitStatus", kInt, true},
      {"stopped", kString | kNull, true, StopCodes()},
      {"confirmed", kInt, false},
      {"verified", kInt, false},
      {"bytesRead", kInt, false},
      {"of", kInt, false},
      {"validChannels", kInt, false},
      {"echoed", kInt, false},
      {"found", kInt, false},
      {"busyPorts", kInt, false},
      {"table",
       kString | kNull,
       false,
       {"reset-lower", "reset-higher", "frequency-tables-trs", "frequency-tables-ts"}},
      {"notConfirmed", kArray, false},
      {"notSent", kArray, false},
      {"differ", kArray, false}};
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// A module's result code in a station run (and its report's "result" column).
inline const std::set<std::string>& ModuleResults() {
  // Module results add ok, differ, failed and no-value to all stop codes, and so also to all
  // command outcomes.
  static std::set<std::string> codes = [] {
    std::set<std::string> all = {"ok", "differ", "failed", "no-value"};
    all.insert(StopCodes().begin(), StopCodes().end());
    return all;
  }();
  return codes;
}

// Maps an event's name to its fields; built once, on first call, from the code sets above, which
// are themselves built on first use.
inline const std::map<std::string, std::vector<Field>>& Events() {
  static const std::map<std::string, std::vector<Field>> events = {
      {"command",
       {{"command", kString, true},
        {"outcome", kString, true, CommandOutcomes()},
        {"mismatchAt", kInt, false}}},
      {"reply",
       {{"text", kString, true}, {"cutShort", kString, false, {"size-limit", "time-limit"}}}},
      {"write",
       {{"address", kAddress, true},
        {"outcome", kString, true, {"confirmed", "mismatch", "no-answer", "no-value"}}}},
      {"read",
       {{"address", kAddress, true},
        {"value", kByte | kNull, true},
        {"why", kString, false, {"no-answer", "mismatch", "wrong-answer"}},
        {"answer", kString, false}}},
      {"verify",
       {{"address", kAddress, true},
        {"expected", kByte, true},
        {"value", kByte | kNull, true},
        {"matches", kBool, true}}},
      {"saved", {{"file", kString, true}, {"bytes", kInt, true}, {"partial", kBool, true}}},
      {"unsaved", {{"message", kString, true}}},
      {"channel",
       {{"channel", kInt, true},
        {"rxMHz", kNumber | kNull, true},
        {"txMHz", kNumber | kNull, true},
        {"rxLo", kString | kNull, true, {"above", "below"}},
        {"rxRefDiv", kInt | kNull, true},
        {"txRefDiv", kInt | kNull, true},
        {"valid", kBool, true},
        {"reason", kString | kNull, true},
        {"firstBlockEqual", kBool, true}}},
      {"port",
       {{"name", kString, true},
        {"device", kString | kNull, true},
        {"usb", kBool, true},
        {"manufacturer", kString | kNull, true},
        {"product", kString | kNull, true},
        {"serialNumber", kString | kNull, true},
        {"stableLink", kString | kNull, true},
        {"usbDetailsMissing", kString | kNull, true},
        {"busy", kBool, true}}},
      {"error", {{"message", kString, true}}},
      {"interrupted", {{"signal", kString, true, {"SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE"}}}},
      {"result", ResultFields({{"modules", kInt, false}, {"modulesOk", kInt, false}})},
      {"module", ResultFields({{"result", kString, true, ModuleResults()},
                               {"seconds", kNumber, true},
                               {"version", kString | kNull, false}})},
      // daxo-cli history: a module's run as the production record holds it.
      {"record",
       {{"runId", kString, true},
        {"station", kString, true},
        {"operator", kString | kNull, true},
        {"command", kString, true},
        {"options", kString, true},
        {"programVersion", kString, true},
        {"runExitStatus", kInt | kNull, true},
        {"device", kString | kNull, true},
        {"serialNumber", kString | kNull, true},
        {"version", kString | kNull, true},
        {"label", kString | kNull, true},
        {"result", kString, true, ModuleResults()},
        {"confirmed", kInt, false},
        {"verified", kInt, false},
        {"of", kInt, false},
        {"seconds", kNumber, true},
        {"fault", kString | kNull, true},
        {"started", kString, true},
        {"ended", kString, true},
        {"source", kString | kNull, true},
        {"sourceSha256", kString | kNull, true}}},
      {"yield",
       {{"by", kString, true, {"all", "station", "day", "profile"}},
        {"group", kString, true},
        {"modules", kInt, true},
        {"modulesOk", kInt, true},
        {"yieldPercent", kNumber, true}}},
  };
  return events;
}

// Tests each allowed kind in turn and accepts on the first match; a null passes only when kNull is
// allowed.
inline bool Fits(const QJsonValue& value, unsigned kinds) {
  static const QRegularExpression address("^0x[0-9A-F]{2}$"), byte("^[0-9A-F]{2}$");
  if ((kinds & kNull) && value.isNull()) return true;
  if ((kinds & kBool) && value.isBool()) return true;
  if ((kinds & kArray) && value.isArray()) return true;
  // Any string passes kString; kAddress and kByte also demand their pattern, so "0x1F" fits
  // kAddress, while "0x1f" and "1F" do not.
  if ((kinds & kString) && value.isString()) return true;
  if ((kinds & kAddress) && value.isString() && address.match(value.toString()).hasMatch())
    return true;
  if ((kinds & kByte) && value.isString() && byte.match(value.toString()).hasMatch()) return true;
  // JSON holds every number as a double, so kNumber accepts any number while kInt needs a whole
  // value: 3.0 fits kInt, 3.5 does not.
  if ((kinds & kNumber) && value.isDouble()) return true;
  return (kinds & kInt) && value.isDouble() && value.toDouble() == value.toInt();
}

// "" when `line` is one event of the schema; else what is wrong with it.
inline std::string CheckCliEvent(const std::string& line) {
  // A parse error leaves a null document, which fails the object test, so parseError itself is
  // never read.
  QJsonParseError parseError;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(line), &parseError);
  if (!document.isObject()) return "not a JSON object: " + line;
  const QJsonObject object = document.object();
  // A missing or non-string event reads as an empty name, which no entry of Events matches, so it
  // is reported as unknown.
  const std::string event = object["event"].toString().toStdString();
  const auto schema = Events().find(event);
  if (schema == Events().end()) return "unknown event \"" + event + "\": " + line;
  // First pass: every key in the line must be a field of its event, with event and port handled
  // apart.
  for (const QString& key : object.keys()) {
    if (key == "event") continue;
    // With several ports every event but the station's result names its own.
    if (key == "port" && event != "result") {
      if (!object[key].isString()) return event + ".port is not a text: " + line;
      continue;
    }
    const auto& fields = schema->second;
    if (std::none_of(fields.begin(), fields.end(),
                     [&](const Field& f) { return key == QLatin1String(f.name); }))
      return event + " has no field " + key.toStdString() + ": " + line;
  }
  // Second pass: each declared field is checked for presence when required, then for kind, code
  // and MHz precision.
  for (const Field& field : schema->second) {
    if (!object.contains(field.name)) {
      if (field.required) return event + " lacks " + field.name + ": " + line;
      continue;
    }
    const QJsonValue value = object[field.name];
    if (!Fits(value, field.kinds)) return event + "." + field.name + " is of a wrong kind: " + line;
    // Codes constrain only string values, so a null in a kString | kNull code field such as
    // stopped passes.
    if (!field.codes.empty() && value.isString() &&
        !field.codes.count(value.toString().toStdString()))
      return event + "." + field.name + " is no code of it: " + line;
    const std::string name = field.name;
    // Fields whose name ends in MHz must be whole hertz: 433.0125 gives 433012500 Hz and passes,
    // 433.00001234 gives 433000012.34 and fails, its gap being over 0.001.
    if (value.isDouble() && name.size() > 3 && name.compare(name.size() - 3, 3, "MHz") == 0) {
      const double hertz = value.toDouble() * 1e6;
      if (std::fabs(hertz - std::round(hertz)) > 1e-3)
        return event + "." + field.name + " is finer than a hertz: " + line;
    }
  }
  // For a run's end, ok must be true exactly when exitStatus is 0; e.g. ok true with exitStatus 2
  // is rejected.
  if ((event == "result" || event == "module") &&
      object["ok"].toBool() != (object["exitStatus"].toInt() == 0))
    return event + ": ok and exitStatus disagree: " + line;
  // A module event must name its port, whereas on the other events port is optional.
  if (event == "module" && !object.contains("port")) return "module lacks port: " + line;
  // Only an empty answer means success; every failure message ends with the whole line, for
  // context.
  return "";
}

}  // namespace cli_schema
