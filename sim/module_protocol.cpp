// SPDX-License-Identifier: GPL-3.0-or-later
#include "module_protocol.h"

#include <cctype>
#include <cstdio>

namespace {

const std::string kPrefix = "QX_CMD#";

// Combines two hexadecimal digits of either case into 0..255, for example 'A','f' gives 10*16+15 =
// 175, or returns -1 when either is not a digit, so any non-negative result is a valid memory_
// index.
int HexByte(char hi, char lo) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const int h = digit(hi), l = digit(lo);
  return h < 0 || l < 0 ? -1 : h * 16 + l;
}

}  // namespace

ModuleProtocol::ModuleProtocol(const ModuleOptions& options)
    : options_(options), fastAck_(options.fastAck) {
  // A recognisable pattern: each byte holds its own address.
  for (int i = 0; i < 256; ++i) memory_[i] = static_cast<uint8_t>(i);
  setting_ = {{'U', '4'}, {'P', '9'}, {'C', '7'}};
}

// Resets fastAck_ from the options, overriding any earlier "I7"/"I8", but leaves the phase,
// memory, settings and recorded commands as they are.
void ModuleProtocol::SetOptions(const ModuleOptions& options) {
  options_ = options;
  fastAck_ = options.fastAck;
}

std::string ModuleProtocol::Take(char byte) {
  // Counts only commands acted upon, so once the limit is reached every byte is swallowed, radio
  // text included.
  if (options_.silentAfter > 0 && commands_.size() >= static_cast<size_t>(options_.silentAfter))
    return "";  // a module that has stopped working
  switch (phase_) {
    case Phase::AwaitAck: {
      const bool confirms = awaitFastAck_ ? byte == '\x06' : byte == "ACK"[ackPos_];
      // The rejected byte is fed again as Idle, so it can begin a new prefix or pass as radio
      // text.
      if (!confirms) {  // no confirmation: the command is dropped
        phase_ = Phase::Idle;
        command_.clear();
        return Take(byte);
      }
      // Without fast acknowledge, "ACK" is matched one letter per call; only the third letter
      // acts, and "AC" followed by 'X' drops the command.
      if (!awaitFastAck_ && ++ackPos_ < 3) return "";
      phase_ = Phase::Idle;
      return Act();
    }
    case Phase::Command: {
      command_ += byte;
      std::string out = Echo(byte);
      // The last character's echo goes out before the 0x06 that Confirmable() may add.
      if (CommandComplete()) out += Confirmable();
      return out;
    }
    case Phase::Idle:
      break;
  }
  // While Idle, command_ is always shorter than the prefix, because reaching its full length
  // switches to Command, so this index stays in range.
  if (byte == kPrefix[command_.size()]) {
    if (command_.empty()) {
      // The counter restarts at the 'Q', so wrongCharAt = 8 corrupts the letter after '#';
      // commandNumber_ feeds Faulty().
      echoed_ = 0;
      ++commandNumber_;
    }
    command_ += byte;
    std::string out = Echo(byte);
    if (command_.size() == kPrefix.size()) phase_ = Phase::Command;
    return out;
  }
  // Not a command after all: what was collected is radio text.
  std::string out = Text(command_);
  command_.clear();
  // A 'Q' that breaks a partial prefix may start a real one: for example "QXQX_CMD#" sends "QX" as
  // text and then begins the command.
  if (byte == kPrefix[0]) return out + Take(byte);
  return out + Text(std::string(1, byte));
}

std::string ModuleProtocol::QuietGap() {
  // Any command in Command phase that has at least its letter is completed here, whether or not
  // its letter has a known end.
  if (phase_ == Phase::Command && command_.size() > kPrefix.size()) return Confirmable();
  return "";
}

bool ModuleProtocol::KnownLetter() const {
  if (command_.size() <= kPrefix.size()) return true;  // the letter is still to come
  const char letter = command_[kPrefix.size()];
  return std::string("UPpCHITAFL").find(letter) != std::string::npos;
}

bool ModuleProtocol::CommandComplete() const {
  const std::string rest = command_.substr(kPrefix.size());
  if (rest.empty()) return false;
  switch (rest[0]) {
    case 'U':
    case 'P':
    case 'p':
    case 'C':
    case 'H':
    case 'I':
    case 'T':
      return rest.size() == 2;
    case 'A':
    case 'F':
      return rest.size() == 3;
    case 'L':  // "L4" + address + "?" or + value
      // For example "L41A?" is a read of address 0x1A and "L41AFF" is a write; the '4' is checked
      // only in Act().
      return (rest.size() == 5 && rest[4] == '?') || rest.size() == 6;
    default:
      return false;  // ends with the quiet gap
  }
}

std::string ModuleProtocol::Echo(char byte) {
  if (options_.type == ModuleOptions::Type::TS || fastAck_ || (!options_.echo && Faulty()))
    return "";
  ++echoed_;
  return std::string(1, echoed_ == options_.wrongCharAt && Faulty() ? options_.wrongChar : byte);
}

std::string ModuleProtocol::Text(const std::string& bytes) {
  if (!options_.loopback) return "";
  // With neither loss nor delay the text returns at once; otherwise it waits in radioOut_ until
  // TakeRadioText().
  if (options_.lossPercent <= 0 && options_.delayMs <= 0) return bytes;  // straight back
  radioOut_ += bytes;
  return "";
}

std::string ModuleProtocol::Confirmable() {
  phase_ = Phase::AwaitAck;
  ackPos_ = 0;
  // A TS module, or a faulty one that does not echo, never sends 0x06 and waits for "ACK" even in
  // fast-acknowledge mode.
  const bool receiver = options_.type != ModuleOptions::Type::TS && (options_.echo || !Faulty());
  awaitFastAck_ = receiver && fastAck_;
  return awaitFastAck_ ? std::string(1, '\x06') : std::string();
}

std::string ModuleProtocol::Act() {
  // command_ is cleared before acting so the next byte starts afresh; the command is recorded even
  // when its hex is invalid, and it counts toward silentAfter.
  const std::string command = command_;
  command_.clear();
  commands_.push_back(command);
  const std::string rest = command.substr(kPrefix.size());
  char text[8];
  if (rest.size() == 5 && rest[0] == 'L' && rest[1] == '4' && rest[4] == '?') {
    const int address = HexByte(rest[2], rest[3]);
    if (address < 0) return "";
    // Two uppercase digits plus the terminator fit in text.
    std::snprintf(text, sizeof text, "%02X", memory_[address]);
    return Answer(text);
  }
  if (rest.size() == 6 && rest[0] == 'L' && rest[1] == '4') {
    const int address = HexByte(rest[2], rest[3]);
    const int value = HexByte(rest[4], rest[5]);
    if (address >= 0 && value >= 0) memory_[address] = static_cast<uint8_t>(value);
    return "";
  }
  if (rest == "I7" || rest == "I8") {
    fastAck_ = rest == "I7";
    return "";
  }
  if (rest == "T3") return Answer(options_.version.empty() ? kVersion : options_.version);
  // Only letters already in setting_ are answered, for example "U?" gives "U4\r\n" after
  // construction.
  if (rest.size() == 2 && rest[1] == '?' && setting_.count(rest[0])) {
    return Answer(std::string(1, rest[0]) + setting_[rest[0]] + "\r\n");
  }
  if (rest.size() == 2 && std::isdigit(static_cast<unsigned char>(rest[1]))) {
    // "p" and "P" share one stored digit.
    setting_[rest[0] == 'p' ? 'P' : rest[0]] = rest[1];
  }
  return "";
}

std::string ModuleProtocol::Answer(const std::string& reply) const {
  if (options_.type == ModuleOptions::Type::TS) return "";
  switch (options_.reply) {
    case ModuleOptions::Reply::None:
      return "";
    case ModuleOptions::Reply::Short:
      return reply.substr(0, 1);
    case ModuleOptions::Reply::NotHex:
      return std::string(reply.size(), 'Z');
    case ModuleOptions::Reply::Normal:
      break;
  }
  return reply;
}
