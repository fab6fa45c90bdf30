// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/module_link.h"

#include <algorithm>

#include "core/rhythms.h"
#include "protocol/command_texts.h"
#include "protocol/qx_cmd.h"
#include "serial/port_tap.h"
#include "serial/serial_comms.h"

// Tells a lost line to its owner's function (set before the port opens,
// unchanged while it is open).
class ModuleLink::LineLossTap final : public PortTap {
 public:
  explicit LineLossTap(std::function<void(const std::string&)> tell) : tell_(std::move(tell)) {}
  void Event(const std::string& /*port*/, PortEvent event, const std::string& detail) override {
    // Only LineLost events are passed on; every other event is ignored by this tap.
    if (event == PortEvent::LineLost) tell_(detail);
  }
  bool TellsLineLoss() const override { return true; }

 private:
  const std::function<void(const std::string&)> tell_;
};

// core_ is declared last, so the tickers and programmer_ it is given exist before it; the port
// lookup reads port_ on each call and gives null until Open succeeds.
ModuleLink::ModuleLink(ProgrammerListener* listener)
    : programmer_(listener),
      core_({&watchdogTicker_, &delayedAckTicker_, &readAllTicker_, &writeJobTicker_,
             &blindWriteTicker_},
            programmer_, [this] { return port_.get(); }) {
  programmer_.Attach(core_);
  // The window's rhythms, which the module is used to.
  const std::pair<QTimer*, int> intervals[] = {{&watchdog_, rhythm::kWatchdogMs},
                                               {&delayedAck_, rhythm::kDelayedAckMs},
                                               {&readAll_, rhythm::kReadAllMs},
                                               {&writeJob_, rhythm::kWriteJobMs},
                                               {&blindWrite_, rhythm::kBlindWriteMs}};
  // Only the interval and precision are set; none of the timers is started here.
  for (const auto& [timer, ms] : intervals) {
    timer->setInterval(ms);
    timer->setTimerType(Qt::PreciseTimer);
  }
  QObject::connect(&watchdog_, &QTimer::timeout, [this] { core_.WatchdogTick(); });
  QObject::connect(&delayedAck_, &QTimer::timeout, [this] { core_.DelayedAckTick(); });
  QObject::connect(&readAll_, &QTimer::timeout, [this] { core_.ReadAllTick(); });
  QObject::connect(&writeJob_, &QTimer::timeout, [this] { core_.WriteJobTick(); });
  QObject::connect(&blindWrite_, &QTimer::timeout, [this] { core_.BlindWriteTick(); });
}

ModuleLink::~ModuleLink() {
  // Ticks end before the core is abandoned and the port closed; the line-loss tap, declared before
  // port_, is destroyed after it.
  for (QTimer* timer : {&watchdog_, &delayedAck_, &readAll_, &writeJob_, &blindWrite_})
    timer->stop();
  core_.Abandon();
  port_.reset();  // the receive thread ends here, before the hooks lose their target
}

namespace {

// Keeps the reason an open failed, which the throwing constructor drops.
class OpenFailureTap final : public PortTap {
 public:
  void Event(const std::string& /*port*/, PortEvent event, const std::string& detail) override {
    // A later Failed event overwrites an earlier reason.
    if (event == PortEvent::Failed) reason = detail;
  }
  std::string reason;
};

}  // namespace

void ModuleLink::TellLineLoss(std::function<void(const std::string& reason)> tell) {
  lineLossTap_ = std::make_unique<LineLossTap>(std::move(tell));
}

bool ModuleLink::Open(const std::string& portName, int baud, std::string* error) {
  OpenFailureTap tap;
  try {
    auto port = std::make_unique<SerialComms>(portName, &tap);
    // The local tap lives only for this call; SetTap then hands the port lineLossTap_, which is
    // null unless TellLineLoss ran.
    port->SetTap(lineLossTap_.get());
    port->SetBaudRate(std::to_string(baud));
    port->SetFlowControl("NONE");
    // No hook yet, so the receive thread has read none of it.
    port->DiscardInput();
    // The first hook passes data to LogLine, the third keeps bytes that arrive outside a
    // transaction; both run on the receive thread and take mutex_.
    core_.Transaction.BindPort(
        *port, {[this](const char* data, int count) { LogLine(data, count); }, nullptr,
                [this](const char* data, int count) { OutsideTransaction(data, count); }});
    // port_ is set only once every step has succeeded; on a throw the unique_ptr destroys the
    // half-set port.
    port_ = std::move(port);
    // Ten of the window's write ticks, whatever the pace; longer where the
    // line is slow.
    core_.SetAnswerWait(ModuleCore::kWaitingTicks * rhythm::kWriteJobMs, baud);
    return true;
  } catch (const SerialComms::Error&) {
    *error = portName + " does not open" + (tap.reason.empty() ? "" : ": " + tap.reason);
    return false;
  }
}

int ModuleLink::AnswerWaitMs() const {
  // The wait is sized by a one-byte memory write to address 0.
  return core_.AnswerWaitMs(commands::MemoryWrite(0, "00").size(), 2);
}

std::string ModuleLink::TakeReceived(size_t* dropped) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string taken;
  // Swapping hands over the buffer and leaves it empty, in one step under the lock.
  taken.swap(received_);
  if (dropped) *dropped = receivedDropped_;
  receivedDropped_ = 0;
  return taken;
}

std::vector<std::string> ModuleLink::TakeLogLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> taken;
  taken.swap(logLines_);
  return taken;
}

void ModuleLink::OutsideTransaction(const char* data, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The min keeps the unsigned subtraction from wrapping; with 4000 bytes held and 200 arriving,
  // room is 96, 96 are kept and 104 counted as dropped.
  const size_t room = kReceivedLimit - std::min(kReceivedLimit, received_.size());
  const size_t kept = std::min(room, static_cast<size_t>(count));
  received_.append(data, kept);
  receivedDropped_ += static_cast<size_t>(count) - kept;
}

void ModuleLink::LogLine(const char* data, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each hook call becomes one log line, kept as the bytes given.
  logLines_.emplace_back(data, static_cast<size_t>(count));
}
