// SPDX-License-Identifier: GPL-3.0-or-later
// Sending single commands (the transaction for echoing modules, the blind
// procedure with a delayed "ACK" for transmit-only ones), the watchdog and
// the memory image.
#include "core/module_core.h"

#include <algorithm>

#include "serial/serial_comms.h"

namespace {

// Where reports go once the core is being taken down.
ModuleEvents& NoReports() {
  static ModuleEvents none;
  return none;
}

CommandEnd EndOf(const QX_CMD& cmd) {
  switch (cmd.Outcome) {
    case TransactionEnd::Confirmed:
      return cmd.FastAck ? CommandEnd::FastAck : CommandEnd::Confirmed;
    case TransactionEnd::Mismatch:
      return CommandEnd::Mismatch;
    case TransactionEnd::Abandoned:
      break;
  }
  switch (cmd.Reason) {
    case AbandonedBy::Watchdog:
      return CommandEnd::NoAnswer;
    case AbandonedBy::MemoryLoop:
      return CommandEnd::TakenOverByLoop;
    case AbandonedBy::NewerCommand:
      return CommandEnd::Replaced;
    case AbandonedBy::Program:
      break;
  }
  return CommandEnd::Abandoned;
}

}  // namespace

ModuleCore::ModuleCore(ModuleTickers tickers, ModuleEvents& events,
                       std::function<SerialComms*()> port)
    : tickers_(tickers), events_(&events), port_(std::move(port)) {
  Transaction.Ended = [this](const QX_CMD& cmd) {
    events_->CommandEnded({cmd.Command, EndOf(cmd), cmd.MismatchAt});
  };
}

ModuleCore::~ModuleCore() {
  {
    std::lock_guard<std::mutex> lock(Transaction.Lock);
    events_ = &NoReports();
  }
  Transaction.Abandon();
}

void ModuleCore::Log(const std::string& line) {
  if (Transaction.LogLine) Transaction.LogLine(line.data(), static_cast<int>(line.size()));
}

bool ModuleCore::PortOpen() const {
  const SerialComms* port = Port();
  return port && port->State() == SerialComms::PortState::Open;
}

bool ModuleCore::LineUp() const { return PortOpen() && !Port()->LineLost(); }

bool ModuleCore::CanSend() {
  if (LineUp()) {
    nothingSentSaid_ = false;
    return true;
  }
  if (!nothingSentSaid_) events_->NothingSent();
  nothingSentSaid_ = true;
  return false;
}

void ModuleCore::SendCommand(const std::string& command, std::optional<ModuleType> moduleType) {
  if (!moduleType) return;  // no module type chosen
  if (!CanSend()) return;   // nothing is logged as sent that never left
  SerialComms* port = Port();
  switch (*moduleType) {
    case ModuleType::TransmitOnly:  // cannot echo; "ACK" follows a delayed-ACK tick later, once
      port->WriteText(command);
      Log("SENT:\t\t" + command);
      events_->CommandEnded({command, CommandEnd::SentWithoutEcho});
      tickers_.delayedAck->Start();
      break;
    case ModuleType::ReceiveOnly:
    case ModuleType::Transceiver:
      ArmAnswerWait(command, 0);
      Transaction.Begin(command, *port);
      RetryTicks = 0;
      tickers_.watchdog->Start();  // a running watchdog keeps its rhythm
      break;
  }
}

void ModuleCore::SendDirect(const std::string& command) {
  if (!CanSend()) return;
  ArmAnswerWait(command, 0);
  Transaction.Begin(command, *Port());
}

void ModuleCore::SetAnswerWait(int writeMinimumMs, int baud) {
  writeMinimumMs_ = writeMinimumMs;
  lineBaud_ = baud;
}

int ModuleCore::LineTimeMs(size_t commandLength, int replyLength) const {
  if (lineBaud_ <= 0) return 0;
  const long long bytes =
      2 * static_cast<long long>(commandLength) + 3 + (replyLength > 0 ? replyLength + 2 : 0);
  const long long wireMs = (bytes * 10 * 1000 + lineBaud_ - 1) / lineBaud_;
  return static_cast<int>(2 * wireMs + 50);
}

int ModuleCore::AnswerWaitMs(size_t commandLength, int replyLength) const {
  return std::max(writeMinimumMs_, LineTimeMs(commandLength, replyLength));
}

void ModuleCore::ArmAnswerWait(const std::string& command, int replyLength, int minimumMs) {
  const int ms = std::max(minimumMs, LineTimeMs(command.size(), replyLength));
  answerDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool ModuleCore::AnswerStillDue() const {
  return (writeMinimumMs_ > 0 || lineBaud_ > 0) && std::chrono::steady_clock::now() < answerDue_;
}

void ModuleCore::WatchdogTick() {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  if (!Transaction.CurrentCmd) return;
  if (++RetryTicks < kWaitingTicks || AnswerStillDue()) return;
  Transaction.CurrentCmd->Reason = AbandonedBy::Watchdog;
  Transaction.CurrentCmd.reset();  // no echo in time: abandoned without a word
  tickers_.watchdog->Stop();
}

void ModuleCore::DelayedAckTick() {
  tickers_.delayedAck->Stop();
  if (LineUp()) {  // else the command before it did not leave either
    Port()->WriteText("ACK");
    Log("SENT:\t\tACK");
  }
  events_->DelayedAckSent();
}

void ModuleCore::Abandon() { Transaction.Abandon(); }

void ModuleCore::ReleasePort() {
  Transaction.Abandon();
  Transaction.ForgetPort();
}

std::string ModuleCore::Slot(int address) {
  std::lock_guard<std::mutex> lock(Transaction.Lock);  // a reply may be filling it
  return EepromImage.at(static_cast<size_t>(address));
}

void ModuleCore::PutSlots(int first, const std::vector<std::string>& texts) {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string& slot = EepromImage.at(first + i);
    // The program's new text wins over a read that has not answered yet.
    if (Transaction.CurrentCmd && Transaction.CurrentCmd->ReplyDest == &slot) {
      Transaction.CurrentCmd->ReplyDest = nullptr;
    }
    slot = texts[i];
  }
}
