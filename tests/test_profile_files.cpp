// SPDX-License-Identifier: GPL-3.0-or-later
// Memory images (Intel HEX) and module profiles (JSON): what they read and
// write, and the line and wording of every fault a user may make.
#include <gtest/gtest.h>

#include "profile/intel_hex.h"
#include "profile/module_profile.h"

namespace {

// The writer gives one data record for each run of present addresses, in ascending order, and then
// the end record. Reading that text back must give the same map.
TEST(IntelHexTest, WritesOnlyThePresentAddressesAndReadsThemBack) {
  MemoryBytes bytes;
  // Twenty addresses in a row, 0x58 to 0x6B, each holding its own low byte. The writer cuts them
  // into a 16-byte record at 0x58 and a 4-byte record at 0x68.
  for (int a = 0x58; a < 0x58 + 20; ++a) bytes[a] = static_cast<uint8_t>(a);  // 16 + 4 in a run
  bytes[0x1D] = 0x12;
  // A byte of zero is still written, because presence and not value decides what appears. Its
  // checksum: 01 + FF = 0x100, whose low byte 00 negates to 00.
  bytes[0xFF] = 0x00;
  // Checksum example: in ":01001D0012D0" the bytes 01 + 00 + 1D + 00 + 12 sum to 0x30, and the
  // two's complement of 0x30 is D0.
  const std::string text = WriteIntelHex(bytes);
  // A record never crosses a gap; a run is cut every 16 bytes.
  EXPECT_EQ(text,
            ":01001D0012D0\r\n"
            ":1000580058595A5B5C5D5E5F6061626364656667A0\r\n"
            ":0400680068696A6BEE\r\n"
            ":0100FF000000\r\n"
            ":00000001FF\r\n");

  MemoryBytes read;
  FileError error;
  ASSERT_TRUE(ParseIntelHex(text, &read, &error)) << error.Text();
  EXPECT_EQ(read, bytes);
  // LF line ends, lower-case digits, blank lines and a zero extended address.
  ASSERT_TRUE(ParseIntelHex("\n:020000040000fa\n:01001d0012d0\n\n:00000001ff\n", &read, &error))
      << error.Text();
  // The reused map held twenty-one bytes from the parse above and now holds only the new record,
  // so a successful parse replaces earlier contents instead of adding to them.
  EXPECT_EQ(read, (MemoryBytes{{0x1D, 0x12}}));
  // CR alone ends a line too; the line numbers count such lines.
  ASSERT_TRUE(ParseIntelHex(":01001D0012D0\r:00000001FF\r", &read, &error)) << error.Text();
  EXPECT_EQ(read, (MemoryBytes{{0x1D, 0x12}}));
  EXPECT_FALSE(ParseIntelHex(":01001D0012D0\r:01001D0012D1\r", &read, &error));
  EXPECT_EQ(error.line, 2);
  // An end record with no line end after it is accepted, and an image with no data records parses
  // to an empty map.
  ASSERT_TRUE(ParseIntelHex(":00000001FF", &read, &error));
  EXPECT_TRUE(read.empty());
}

TEST(IntelHexTest, EveryFaultNamesItsLine) {
  const struct {
    const char* text;
    int line;
    const char* what;
  } cases[] = {
      {"01001D0012D0\n:00000001FF\n", 1, "a record starts with ':'"},
      {":01001D0012D\n", 1, "odd number of hexadecimal digits"},
      {":01001D00G2D0\n", 1, "'G2' at column 10 is not a hexadecimal pair"},
      {":0000\n", 1, "record too short"},
      {":02001D0012D0\n", 1, "byte count 2 but 1 data bytes"},
      {":01001D0012D1\n", 1, "checksum D1, expected D0"},
      {":01001D0012D0\r\n:0101000012EC\r\n", 2, "address 0x100 is beyond the module's 256 bytes"},
      {":020000040001F9\n:01000000AA55\n", 2, "address 0x10000 is beyond the module's 256 bytes"},
      {":01001D0012D0\n:01001D0013CF\n", 2, "address 0x1D given twice with different values"},
      {":0400000300000000F9\n", 1, "record type 03 is not used for a memory image"},
      {":01001D0012D0\n", 1, "no end record (:00000001FF)"},
      {"", 1, "no end record (:00000001FF)"},
      {":00000001FF\n:01001D0012D0\n", 2, "text after the end record"},
      {":01000001AA54\n", 1, "the end record carries data"},
  };
  for (const auto& c : cases) {
    // The map starts non-empty so the test can see that a failed parse leaves it empty, neither
    // untouched nor half-filled.
    MemoryBytes read{{1, 1}};
    FileError error;
    EXPECT_FALSE(ParseIntelHex(c.text, &read, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.what, c.what) << c.text;
    EXPECT_TRUE(read.empty()) << c.text;
  }
}

// ProfileText writes the keys in a fixed order with two-space indents and escapes the quotes in
// the note. It writes ReceiveOnly as "RS" and each memory key as an upper-case "0x" pair.
// ParseProfile must give every field back unchanged.
TEST(ModuleProfileTest, WritesAndReadsTheDocumentedForm) {
  ModuleProfile profile;
  profile.moduleType = ModuleType::ReceiveOnly;
  profile.note = "line \"A\"";
  profile.commands = {"QX_CMD#C3", "QX_CMD#P5"};
  profile.memory = {{0x1D, 0x12}, {0xFF, 0xA0}};
  const std::string text = ProfileText(profile);
  EXPECT_EQ(text,
            "{\n"
            "  \"format\": \"daxo-module-profile\",\n"
            "  \"version\": 1,\n"
            "  \"moduleType\": \"RS\",\n"
            "  \"note\": \"line \\\"A\\\"\",\n"
            "  \"commands\": [\"QX_CMD#C3\", \"QX_CMD#P5\"],\n"
            "  \"memory\": {\n"
            "    \"0x1D\": \"12\",\n"
            "    \"0xFF\": \"A0\"\n"
            "  }\n"
            "}\n");
  ModuleProfile read;
  FileError error;
  ASSERT_TRUE(ParseProfile(text, &read, &error)) << error.Text();
  EXPECT_EQ(read.moduleType, ModuleType::ReceiveOnly);
  EXPECT_EQ(read.note, profile.note);
  EXPECT_EQ(read.commands, profile.commands);
  EXPECT_EQ(read.memory, profile.memory);
  // One key in two objects is no repeat; a key that looks like one inside a text neither.
  ASSERT_TRUE(ParseProfile(R"({"format":"daxo-module-profile","version":1,"moduleType":"TS",
      "note": "\"memory\": {\"0x10\"", "commands": ["QX_CMD#C3", "QX_CMD#C3"],
      "memory": {"0x10": "01", "0x11": "01"}})",
                           &read, &error))
      << error.Text();
  EXPECT_EQ(read.memory, (MemoryBytes{{0x10, 1}, {0x11, 1}}));
  // Commands and memory may be left out.
  ASSERT_TRUE(ParseProfile(R"({"format":"daxo-module-profile","version":1,"moduleType":"TS"})",
                           &read, &error));
  // The profile still held commands and memory from the previous parse, so empty results show that
  // fields left out of the text are reset.
  EXPECT_TRUE(read.commands.empty());
  EXPECT_TRUE(read.memory.empty());
}

TEST(ModuleProfileTest, EveryFaultNamesItsLine) {
  const std::string head =
      "{\n  \"format\": \"daxo-module-profile\",\n  \"version\": 1,\n  \"moduleType\": \"TRS\",\n";
  const struct {
    std::string text;
    int line;
    // The message is checked by substring below, so a case needs to name only the telling part of
    // the wording.
    const char* what;
  } cases[] = {
      {head + "  \"commands\": [\"QX_CMD#C3\",]\n}\n", 5, "missing after a comma"},
      {"[1]", 1, "a profile is a JSON object"},
      {"{\n  \"format\": \"other\"\n}", 2, "\"format\" must be \"daxo-module-profile\""},
      {"{\"format\": \"daxo-module-profile\",\n\"version\": 2}", 2,
       "\"version\" must be 1, the version this program reads"},
      {"{\"format\": \"daxo-module-profile\", \"version\": 1,\n\"moduleType\": \"TRX\"}", 2,
       "\"moduleType\" must be \"TS\", \"RS\" or \"TRS\""},
      {head + "  \"comands\": []\n}", 5, "unknown key \"comands\""},
      {head + "  \"commands\": [\n    \"QX_CMD#C3\",\n    \"C4\"\n  ]\n}", 7,
       "a command starts with \"QX_CMD#\": \"C4\""},
      {head + "  \"commands\": [\"QX_CMD#\\u0001\"]\n}", 5, "a command holds printable ASCII only"},
      {head + "  \"commands\": [\"QX_CMD#" + std::string(193, 'A') + "\"]\n}", 5,
       "a command has at most 199 characters"},
      {head + "  \"commands\": \"QX_CMD#C3\"\n}", 5, "\"commands\" must be a list of texts"},
      {head + "  \"memory\": {\n    \"0x1D\": \"12\",\n    \"0x100\": \"00\"\n  }\n}", 7,
       "memory address \"0x100\" is not \"0x00\" to \"0xFF\""},
      {head + "  \"memory\": {\n    \"29\": \"12\"\n  }\n}", 6,
       "memory address \"29\" is not \"0x00\" to \"0xFF\""},
      {head + "  \"memory\": {\n    \"0x1D\": \"123\"\n  }\n}", 6,
       "the byte at \"0x1D\" is not two hexadecimal digits"},
      {head + "  \"memory\": {\n    \"0x1D\": 18\n  }\n}", 6,
       "the byte at \"0x1D\" is not two hexadecimal digits"},
      {head + "  \"memory\": {\n    \"0x1D\": \"12\",\n    \"0x1d\": \"12\"\n  }\n}", 7,
       "address \"0x1d\" given twice"},
      // Ambiguous: a key twice in one object (however it is written), blanks in hex.
      {head + "  \"memory\": {\n    \"0x10\": \"01\",\n    \"0x10\": \"02\"\n  }\n}", 7,
       "\"0x10\" given twice"},
      {head + "  \"memory\": {\n    \"0x10\": \"01\",\n    \"0x1\\u0030\": \"02\"\n  }\n}", 7,
       "\"0x10\" given twice"},
      {head + "  \"memory\": {\"0x10\": \"01\"},\n  \"memory\": {\"0x11\": \"02\"}\n}", 6,
       "\"memory\" given twice"},
      {head + "  \"moduleType\": \"TS\"\n}", 5, "\"moduleType\" given twice"},
      {head + "  \"memory\": {\n    \"0x10\": \" 1\"\n  }\n}", 6,
       "the byte at \"0x10\" is not two hexadecimal digits"},
      {head + "  \"memory\": {\n    \"0x10\": \"1 \"\n  }\n}", 6,
       "the byte at \"0x10\" is not two hexadecimal digits"},
      {head + "  \"memory\": {\n    \"0x 1\": \"01\"\n  }\n}", 6,
       "memory address \"0x 1\" is not \"0x00\" to \"0xFF\""},
  };
  // A marker note is set for each case. Whatever the fault, a failed parse must leave the output
  // profile as it was.
  for (const auto& c : cases) {
    ModuleProfile read;
    read.note = "untouched";
    FileError error;
    EXPECT_FALSE(ParseProfile(c.text, &read, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.what.find(c.what), std::string::npos) << c.text << " -> " << error.what;
    EXPECT_EQ(read.note, "untouched");
  }
}

}  // namespace
