// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/result_text.h"

#include "core/outcome_words.h"

// Lines come in a fixed order: each unconfirmed byte, the count, the verified count with one line
// of differences, then why it stopped. A result with nothing in it gives no lines.
std::vector<std::string> ResultLines(const ProgramResult& result) {
  std::vector<std::string> lines;
  for (const auto& [address, why] : result.notConfirmed)
    lines.push_back(AddressName(address) + ": not confirmed (" + Words(why).result + ")");
  // A profile that only sent commands has no bytes, so it gets no count line; the verified line
  // below also uses bytesTotal as its total.
  if (result.bytesTotal > 0)
    lines.push_back(std::to_string(result.bytesConfirmed) + " of " +
                    std::to_string(result.bytesTotal) +
                    (result.blind ? " bytes sent (a transmit-only module cannot confirm them)"
                                  : " bytes confirmed"));
  if (result.verified) {
    lines.push_back(std::to_string(result.bytesVerified) + " of " +
                    std::to_string(result.bytesTotal) + " bytes verified");
    std::string differ;
    for (const auto& d : result.differences) {
      // All differences share one line: the "differ at: " prefix goes only before the first, and a
      // negative read means the module gave no answer.
      differ += (differ.empty() ? "differ at: " : ", ") + AddressName(d.address) + " (wrote " +
                HexByte(d.expected) +
                (d.read < 0 ? ", no answer)" : ", read " + HexByte(d.read) + ")");
    }
    if (!differ.empty()) lines.push_back(differ);
  }
  if (!result.stoppedBecause.empty()) {
    std::string stopped = "stopped: " + result.stoppedBecause;
    // Only the count and the first entry of notSent are named, not every address left out.
    if (!result.notSent.empty())
      stopped += "; " + std::to_string(result.notSent.size()) + " bytes not sent, from " +
                 AddressName(result.notSent.front());
    lines.push_back(stopped);
  }
  return lines;
}

namespace {

std::string Escaped(const std::string& bytes, bool keepHighBytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    // Bytes 0x20 to 0x7E pass as they are, while DEL and control bytes are always bracketed. With
    // keepHighBytes, every byte from 0x80 also passes, so UTF-8 sequences stay whole.
    if ((c >= 0x20 && c < 0x7F) || (keepHighBytes && c >= 0x80)) {
      shown += static_cast<char>(c);
    } else {
      shown += BracketedByte(c);
    }
  }
  return shown;
}

}  // namespace

std::string Shown(const std::string& bytes) { return Escaped(bytes, false); }

std::string ShownLine(const std::string& text) { return Escaped(text, true); }

std::vector<std::string> ReadLines(const ReadDetail& read) {
  std::vector<std::string> lines;
  if (!read.unanswered.empty()) lines.push_back("no answer at: " + AddressList(read.unanswered));
  for (const auto& [address, answer] : read.wrongAnswers) {
    // An empty answer marks an address whose read echo was wrong, not a text that was no byte.
    lines.push_back(answer.empty() ? "echo mismatch at " + AddressName(address)
                                   : "wrong answer at " + AddressName(address) + ": \"" +
                                         Shown(answer) + "\"");
  }
  if (!read.stoppedBecause.empty()) {
    std::string stopped = "stopped: " + read.stoppedBecause;
    if (!read.notRead.empty())
      stopped += "; " + std::to_string(read.notRead.size()) + " addresses not read, from " +
                 AddressName(read.notRead.front());
    lines.push_back(stopped);
  }
  return lines;
}
