// SPDX-License-Identifier: GPL-3.0-or-later
// The shared vocabulary: hex texts, the report tables with their machine
// codes, and the module types.
#include <gtest/gtest.h>

#include <cctype>
#include <iomanip>
#include <set>
#include <sstream>

#include "common/hex_text.h"
#include "common/module_type.h"
#include "core/outcome_words.h"

namespace {

// An independent reference: the stream's upper-case hex, zero-filled.
std::string StreamHex(std::uint64_t value, int width) {
  // setw is only a minimum width, so wider values print in full: 0x100 at width 1 gives "100".
  // HexDigits must match this, so it never cuts digits.
  std::ostringstream out;
  out << std::uppercase << std::hex << std::setfill('0') << std::setw(width) << value;
  return out.str();
}

TEST(HexTextTest, DigitsMatchAReferenceOverEveryWidth) {
  // These values sit around digit-count boundaries, from zero up to the largest 64-bit value.
  for (std::uint64_t value : {0ULL, 0x5ULL, 0xAULL, 0x3FULL, 0xFFULL, 0x100ULL, 0x1A0ULL, 0xFFFFULL,
                              0xFFFFFFDFULL, 0xFFFFFFFFFFFFFFFFULL}) {
    for (int width : {1, 2, 4}) {
      EXPECT_EQ(HexDigits(value, width), StreamHex(value, width)) << value << " " << width;
    }
  }
  // With no width given, HexDigits yields two digits for every byte, for example 7 as "07".
  for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(HexDigits(byte), StreamHex(byte, 2));
}

TEST(HexTextTest, BytesAddressesAndBrackets) {
  EXPECT_EQ(HexByte(0x13F), "3F");  // the low byte only
  // -1 has every bit set, so its low byte reads "FF".
  EXPECT_EQ(HexByte(-1), "FF");
  EXPECT_EQ(HexByte(7), "07");
  EXPECT_EQ(AddressName(0x0A), "0x0A");
  // AddressName pads to at least two digits and keeps wider addresses whole.
  EXPECT_EQ(AddressName(0x100), "0x100");
  EXPECT_EQ(BracketedByte(0x0D), "<0D>");
  EXPECT_EQ(BracketedByte(0xFF), "<FF>");
  // The length is passed explicitly so the trailing zero byte counts: four bytes give four codes
  // joined by spaces.
  EXPECT_EQ(HexBytes("QX\r\0", 4), "51 58 0D 00");
  EXPECT_EQ(HexBytes("", 0), "");
}

// Every byte written reads back; the reader takes either case unless told
// to take only the program's own upper-case texts.
TEST(HexTextTest, ReadingBackWhatIsWritten) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(HexByteValue(HexByte(byte)), byte);
    // The true argument accepts upper case only. It still reads everything HexByte writes, since
    // HexByte writes upper case.
    EXPECT_EQ(HexByteValue(HexByte(byte), true), byte);
  }
  EXPECT_EQ(HexByteValue("3f"), 0x3F);
  EXPECT_EQ(HexByteValue("3f", true), -1);
  // Exactly two hex digits are required. Empty input, one or three digits, a space, a non-hex
  // letter, a sign or "0x" all give -1.
  for (const char* bad : {"", "3", "3F0", " 3", "3G", "-1", "0x"})
    EXPECT_EQ(HexByteValue(bad), -1) << bad;
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
}

// Accepts lower-case letters and hyphens only, with no hyphen at either end. Digits fail, and
// doubled hyphens pass. The cast keeps islower defined for negative char values.
bool KebabCase(const std::string& code) {
  if (code.empty() || code.front() == '-' || code.back() == '-') return false;
  for (char c : code)
    if (!(std::islower(static_cast<unsigned char>(c)) || c == '-')) return false;
  return true;
}

// Every value has its own row and a code of its own, in kebab-case.
template <typename Enum>
void ExpectOneRowEach(const std::vector<Enum>& values) {
  std::set<std::string> codes;
  for (Enum value : values) {
    // Words must return the row that names this very value. The set below then proves that no two
    // values of one enum share a code.
    EXPECT_EQ(Words(value).value, value) << Code(value);
    EXPECT_TRUE(KebabCase(Code(value))) << Code(value);
    codes.insert(Code(value));
  }
  EXPECT_EQ(codes.size(), values.size());
}

TEST(OutcomeWordsTest, OneRowAndOneCodePerValue) {
  // An enumerator left out of these lists is not checked.
  ExpectOneRowEach<NotConfirmed>(
      {NotConfirmed::Mismatch, NotConfirmed::Silence, NotConfirmed::EmptySlot});
  ExpectOneRowEach<JobEnd>({JobEnd::Completed, JobEnd::Silence, JobEnd::LineLost, JobEnd::NoPort,
                            JobEnd::Stopped, JobEnd::TakenOver});
  ExpectOneRowEach<CommandEnd>({CommandEnd::Confirmed, CommandEnd::FastAck, CommandEnd::Mismatch,
                                CommandEnd::NoAnswer, CommandEnd::TakenOverByLoop,
                                CommandEnd::Replaced, CommandEnd::Abandoned,
                                CommandEnd::SentWithoutEcho});
}

// Codes need only be unique within one enum: "mismatch" and "no-answer" each appear for several
// enums. Some codes differ from their enumerator's name, for example SentWithoutEcho →
// "sent-blind" and Stopped → "interrupted".
TEST(OutcomeWordsTest, TheCodesScriptsRelyOn) {
  EXPECT_STREQ(Code(CommandEnd::Confirmed), "confirmed");
  EXPECT_STREQ(Code(CommandEnd::FastAck), "fast-ack");
  EXPECT_STREQ(Code(CommandEnd::Mismatch), "mismatch");
  EXPECT_STREQ(Code(CommandEnd::NoAnswer), "no-answer");
  EXPECT_STREQ(Code(CommandEnd::SentWithoutEcho), "sent-blind");
  EXPECT_STREQ(Code(JobEnd::LineLost), "line-lost");
  EXPECT_STREQ(Code(JobEnd::Silence), "no-answer");
  EXPECT_STREQ(Code(JobEnd::Stopped), "interrupted");
  EXPECT_STREQ(Code(NotConfirmed::Mismatch), "mismatch");
  EXPECT_STREQ(Code(NotConfirmed::Silence), "no-answer");
}

TEST(OutcomeWordsTest, OnlyAMismatchCarriesItsPosition) {
  // Given the same position 3, a mismatch's command-line words gain "at character 3", while the
  // no-answer status words ignore it.
  EXPECT_EQ(WithPosition(Words(CommandEnd::Mismatch).commandLine, {"X", CommandEnd::Mismatch, 3}),
            "echo mismatch at character 3");
  EXPECT_EQ(WithPosition(Words(CommandEnd::NoAnswer).statusLine, {"X", CommandEnd::NoAnswer, 3}),
            "no answer");
}

TEST(ModuleTypeTest, NamesIndexesAndNothingElse) {
  const struct {
    ModuleType type;
    int index;  // as the stored settings keep it
    const char* name;
  } cases[] = {{ModuleType::TransmitOnly, 0, "TS"},
               {ModuleType::ReceiveOnly, 1, "RS"},
               {ModuleType::Transceiver, 2, "TRS"}};
  for (const auto& c : cases) {
    // Each enumerator's integer value is the index the stored settings keep, so reordering the
    // enumerators changes what stored settings mean.
    EXPECT_EQ(static_cast<int>(c.type), c.index);
    EXPECT_STREQ(ModuleTypeName(c.type), c.name);
    EXPECT_EQ(ModuleTypeFromName(c.name), c.type);
    EXPECT_EQ(ModuleTypeAt(c.index), c.type);
  }
  // Names must match exactly, with no change of case and no trailing space. Indexes outside 0 to 2
  // give no type.
  for (const char* name : {"", "trs", "TRX", "TS "}) EXPECT_FALSE(ModuleTypeFromName(name)) << name;
  for (int index : {-1, 3, 100}) EXPECT_FALSE(ModuleTypeAt(index)) << index;
}

}  // namespace
