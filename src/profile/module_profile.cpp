// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/module_profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace {

// ParseProfile accepts only this exact "format" string, and ProfileText writes it back as given.
constexpr const char* kFormat = "daxo-module-profile";
// ParseProfile requires "version" to be a JSON number equal to this; a string "1" fails the
// isDouble test.
constexpr int kVersion = 1;
// The message in CommandProblem spells out 199, so a change here needs the text changed to match.
constexpr size_t kLongestCommand = 199;  // what the echo check can hold

// The line on which `needle` first stands in `text`, or 1.
int LineOf(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  if (at == std::string::npos) return 1;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

int LineAtOffset(const std::string& text, int offset) {
  // The offset is clamped to 0..size, so a negative or too-large offset still counts newlines
  // inside the text only.
  const size_t end = std::min(text.size(), static_cast<size_t>(std::max(offset, 0)));
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
}

std::string Quoted(const QString& s) { return "\"" + s.toStdString() + "\""; }

// One or two hexadecimal digits and nothing else (QString::toInt would take
// blanks around them).
bool ParseHexNumber(const QString& digits, int* value) {
  // One digit is accepted as well as two, so the address key "0x7" reads as 7. The byte values get
  // their exact length checked by the caller.
  if (digits.isEmpty() || digits.size() > 2) return false;
  for (const QChar c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
      return false;
  bool ok = false;
  *value = digits.toInt(&ok, 16);
  return ok;
}

// The JSON string whose opening quote is at *at, decoded; *at ends on its
// closing quote. `text` is valid JSON.
QString StringAt(const std::string& text, size_t* at) {
  QString decoded;
  std::string run;  // raw UTF-8 since the last escape
  size_t i = *at + 1;
  // An escaped quote is consumed by the escape branch, so only an unescaped quote ends the loop.
  for (; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] != '\\') {
      run += text[i];
      continue;
    }
    // Raw bytes are buffered and converted together, so a multi-byte UTF-8 character is never
    // split.
    decoded += QString::fromStdString(run);
    run.clear();
    const char e = text[++i];
    if (e == 'u') {
      decoded += QChar(static_cast<char16_t>(std::stoi(text.substr(i + 1, 4), nullptr, 16)));
      i += 4;
    } else {
      static const std::string kFrom = "bfnrt", kTo = "\b\f\n\r\t";
      const size_t k = kFrom.find(e);
      decoded += QChar::fromLatin1(k == std::string::npos ? e : kTo[k]);
    }
  }
  *at = i;
  return decoded + QString::fromStdString(run);
}

// QJsonDocument keeps the last of two equal keys in an object without a
// word; a profile with one is ambiguous, so the text is scanned for them.
// The offset of the first key given again in its object, and the key.
bool FindRepeatedKey(const std::string& text, size_t* offset, QString* key) {
  // object tells {} from []; keyNext is true when the next string at this level is a key; keys
  // holds the decoded keys already seen in this object.
  struct Level {
    bool object;
    bool keyNext;
    std::set<QString> keys;
  };
  std::vector<Level> levels;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' || c == '[') {
      // An object expects a key at once. An array never does.
      levels.push_back({c == '{', c == '{', {}});
    } else if ((c == '}' || c == ']') && !levels.empty()) {
      levels.pop_back();
    } else if (c == ',' && !levels.empty()) {
      // A comma inside an object means a key comes next; inside an array keyNext stays false.
      levels.back().keyNext = levels.back().object;
    } else if (c == '"') {
      const size_t start = i;
      const QString s = StringAt(text, &i);
      // Values and array items are skipped. Each string is consumed whole, so braces and commas
      // inside it are never counted.
      if (levels.empty() || !levels.back().keyNext) continue;
      levels.back().keyNext = false;
      if (!levels.back().keys.insert(s).second) {
        *offset = start;
        *key = s;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string CommandProblem(const std::string& command) {
  // rfind starting at 0 only matches at the start, so this is a prefix test.
  if (command.rfind("QX_CMD#", 0) != 0) return "a command starts with \"QX_CMD#\"";
  if (command.size() > kLongestCommand) return "a command has at most 199 characters";
  for (char c : command)
    if (c < 0x20 || c > 0x7E) return "a command holds printable ASCII only";
  return "";
}

bool ParseProfile(const std::string& text, ModuleProfile* profile, FileError* error) {
  QJsonParseError parseError;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
  // Qt gives a byte offset; it is turned into a line here.
  if (parseError.error != QJsonParseError::NoError) {
    *error = {LineAtOffset(text, parseError.offset), parseError.errorString().toStdString()};
    return false;
  }
  auto fail = [&](const std::string& needle, const std::string& what) {
    *error = {LineOf(text, needle), what};
    return false;
  };
  size_t repeatedAt = 0;
  QString repeated;
  // This runs after the syntax check, so the scan's assumption of valid JSON holds.
  if (FindRepeatedKey(text, &repeatedAt, &repeated)) {
    *error = {LineAtOffset(text, static_cast<int>(repeatedAt)), Quoted(repeated) + " given twice"};
    return false;
  }
  if (!document.isObject()) return fail("", "a profile is a JSON object");
  const QJsonObject root = document.object();
  for (const QString& key : root.keys()) {
    if (key != "format" && key != "version" && key != "moduleType" && key != "note" &&
        key != "commands" && key != "memory")
      return fail(Quoted(key), "unknown key " + Quoted(key));
  }
  if (root.value("format").toString() != kFormat)
    return fail("\"format\"", std::string("\"format\" must be \"") + kFormat + "\"");
  if (root.value("version").toInt(-1) != kVersion || !root.value("version").isDouble())
    return fail("\"version\"", "\"version\" must be 1, the version this program reads");

  // Every field is filled into this local copy, so *profile changes only once all checks have
  // passed.
  ModuleProfile read;
  const std::optional<ModuleType> type =
      ModuleTypeFromName(root.value("moduleType").toString().toStdString());
  if (!type) return fail("\"moduleType\"", "\"moduleType\" must be \"TS\", \"RS\" or \"TRS\"");
  read.moduleType = *type;
  // "note" is optional; when it is missing, toString gives an empty note.
  if (root.contains("note") && !root.value("note").isString())
    return fail("\"note\"", "\"note\" must be a text");
  read.note = root.value("note").toString().toStdString();

  const QJsonValue commands = root.value("commands");
  // isUndefined means the key is absent; toArray then gives an empty array and the loop does
  // nothing.
  if (!commands.isUndefined() && !commands.isArray())
    return fail("\"commands\"", "\"commands\" must be a list of texts");
  for (const QJsonValue& value : commands.toArray()) {
    if (!value.isString()) return fail("\"commands\"", "\"commands\" must be a list of texts");
    const std::string command = value.toString().toStdString();
    const std::string problem = CommandProblem(command);
    if (!problem.empty()) {
      // A command with escapes is not found as it reads: its list's line then.
      const std::string quoted = Quoted(value.toString());
      return fail(text.find(quoted) != std::string::npos ? quoted : "\"commands\"",
                  problem + ": " + quoted);
    }
    read.commands.push_back(command);
  }

  const QJsonValue memory = root.value("memory");
  if (!memory.isUndefined() && !memory.isObject())
    return fail("\"memory\"", "\"memory\" must map addresses to bytes");
  const QJsonObject bytes = memory.toObject();
  for (auto it = bytes.begin(); it != bytes.end(); ++it) {
    const QString key = it.key();
    int address = 0, value = 0;
    // The prefix is a lowercase "0x" only; "0X1D" is rejected.
    if (!key.startsWith("0x") || !ParseHexNumber(key.mid(2), &address))
      return fail(Quoted(key), "memory address " + Quoted(key) + " is not \"0x00\" to \"0xFF\"");
    if (!it.value().isString() || it.value().toString().size() != 2 ||
        !ParseHexNumber(it.value().toString(), &value))
      return fail(Quoted(key), "the byte at " + Quoted(key) + " is not two hexadecimal digits");
    // "0x1" and "0x01" are different JSON keys but the same address. FindRepeatedKey misses such
    // pairs, so they are caught here.
    if (read.memory.count(address))
      return fail(Quoted(key), "address " + Quoted(key) + " given twice");
    read.memory[address] = static_cast<uint8_t>(value);
  }
  *profile = std::move(read);
  return true;
}

std::string ProfileText(const ModuleProfile& profile) {
  // Written by hand so that the keys keep this order and addresses go up.
  auto quote = [](const std::string& s) {
    // One string is serialised as a compact one-element array, then the brackets are cut off. This
    // leaves the string JSON-escaped: a"b becomes "a\"b".
    return QJsonDocument(QJsonArray{QString::fromStdString(s)})
        .toJson(QJsonDocument::Compact)
        .mid(1)
        .chopped(1)
        .toStdString();
  };
  std::string out = "{\n";
  out += "  \"format\": \"" + std::string(kFormat) + "\",\n";
  out += "  \"version\": " + std::to_string(kVersion) + ",\n";
  out += "  \"moduleType\": \"" + std::string(ModuleTypeName(profile.moduleType)) + "\",\n";
  // An empty note is left out; reading the file back gives an empty note again.
  if (!profile.note.empty()) out += "  \"note\": " + quote(profile.note) + ",\n";
  out += "  \"commands\": [";
  for (size_t i = 0; i < profile.commands.size(); ++i)
    out += (i ? ", " : "") + quote(profile.commands[i]);
  out += "],\n  \"memory\": {";
  bool first = true;
  for (const auto& [address, value] : profile.memory) {
    out += first ? "\n" : ",\n";
    // The map yields addresses in ascending order. ParseProfile accepts the file back only if
    // AddressName gives "0x" and one or two hex digits, and HexByte gives two.
    out += "    \"" + AddressName(address) + "\": \"" + HexByte(value) + "\"";
    first = false;
  }
  // With no bytes, "memory" is written as {}; otherwise its closing brace goes on its own indented
  // line.
  out += first ? "}\n}\n" : "\n  }\n}\n";
  return out;
}
