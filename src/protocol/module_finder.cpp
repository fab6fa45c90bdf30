// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/module_finder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "serial/port_names.h"
#include "serial/serial_device.h"
#include "serial/serial_waker.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ReadBounds {
  int quietMs;     // the line stays quiet this long: what came is all
  int windowMs;    // the whole read, however busy the line
  size_t maximum;  // bytes kept at most; the read ends there
};

// How a read ended: what was waited for came, the line fell quiet, or it
// was still busy when a bound ran out; or the search was stopped, or the
// device failed.
enum class ReadEnd { Done, Quiet, Busy, Stopped, Failed };

struct ReadResult {
  std::string got;
  ReadEnd end = ReadEnd::Done;
};

// Reads until `done` holds for what came, or a bound ends it, or the search
// is stopped (`waker` woken, `stop` set).
ReadResult ReadUntil(const SerialDevice& device, SerialWaker& waker, const std::atomic<bool>& stop,
                     const ReadBounds& bounds,
                     const std::function<bool(const std::string&)>& done) {
  ReadResult r;
  const auto deadline = Clock::now() + std::chrono::milliseconds(bounds.windowMs);
  while (!done(r.got)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (r.got.size() >= bounds.maximum || left <= 0) {
      r.end = ReadEnd::Busy;
      return r;
    }
    if (stop.load()) {
      r.end = ReadEnd::Stopped;
      return r;
    }
    const bool wholeGap = bounds.quietMs <= left;
    std::string error;
    const SerialDevice::WaitResult ready =
        device.Wait(SerialDevice::WaitFor::Input, &waker,
                    wholeGap ? bounds.quietMs : static_cast<int>(left), &error);
    if (ready == SerialDevice::WaitResult::Woken) {
      r.end = ReadEnd::Stopped;
      return r;
    }
    if (ready == SerialDevice::WaitResult::Failed) {  // hang-up or error
      r.end = ReadEnd::Failed;
      return r;
    }
    if (ready == SerialDevice::WaitResult::TimedOut) {  // quiet for the whole gap, or out of time
      r.end = wholeGap ? ReadEnd::Quiet : ReadEnd::Busy;
      return r;
    }
    char buffer[256];
    const size_t room = std::min(sizeof buffer, bounds.maximum - r.got.size());
    const long n = device.Read(buffer, room, &error);
    if (n < 0) {
      r.end = ReadEnd::Failed;
      return r;
    }
    r.got.append(buffer, static_cast<size_t>(n));
  }
  return r;
}

bool WriteAll(const SerialDevice& device, SerialWaker& waker, const std::atomic<bool>& stop,
              const std::string& bytes) {
  size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(500);
  while (done < bytes.size()) {
    if (stop.load()) return false;
    const long n = device.WriteSome(bytes.data() + done, bytes.size() - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
    if (done == bytes.size()) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    const SerialDevice::WaitResult ready =
        device.Wait(SerialDevice::WaitFor::Output, &waker, static_cast<int>(left));
    if (ready == SerialDevice::WaitResult::Woken || ready == SerialDevice::WaitResult::Failed)
      return false;
  }
  return true;
}

}  // namespace

ModuleFinder::ModuleFinder() = default;

ModuleFinder::~ModuleFinder() = default;

void ModuleFinder::Stop() {
  stop_.store(true);
  waker_.Wake();
}

const std::vector<int>& ModuleFinder::Rates() {
  static const std::vector<int> rates = {19200, 9600, 38400, 4800, 2400};
  return rates;
}

std::string ModuleFinder::Ask(const std::string& device, int baud) {
  auto port = SerialDevice::Open(device);
  if (!port) return "";
  LineSettings line;
  line.BaudRate = static_cast<uint32_t>(baud);
  if (!port->SetLineSettings(line)) return "";
  // Whatever waited on the line is not an answer to this query.
  port->DiscardInput();
  // The wire time of the query and its echo, and some for the module.
  const int waitMs = 150 + 2 * 10'000 / baud * 10;
  const std::string query = kQuery;
  if (!WriteAll(*port, waker_, stop_, query)) return "";
  // The echo is the query's length at most, so that what follows it on a
  // busy line is not taken for a wrong echo.
  const ReadResult echo = ReadUntil(
      *port, waker_, stop_, {waitMs, 2 * waitMs, query.size()}, [&](const std::string& got) {
        return got.size() >= query.size() || (got.size() == 1 && got[0] == '\x06');
      });
  if (echo.got == "\x06") {
    if (!WriteAll(*port, waker_, stop_, "\x06")) return "";
  } else if (echo.got == query) {
    if (!WriteAll(*port, waker_, stop_, "ACK")) return "";
  } else {
    return "";  // silence or noise: nothing that speaks the protocol at this rate
  }
  ReadResult reply =
      ReadUntil(*port, waker_, stop_, {waitMs, waitMs + kReplyWindowMs, kReplyLimit},
                [](const std::string& got) {
                  return got.size() >= 2 && got.compare(got.size() - 2, 2, "\r\n") == 0;
                });
  // A line still busy when the bounds ran out carries no version text: it
  // is a module passing on radio text, or noise.
  if (reply.end != ReadEnd::Done && reply.end != ReadEnd::Quiet) return "";
  while (!reply.got.empty() && (reply.got.back() == '\r' || reply.got.back() == '\n'))
    reply.got.pop_back();
  return reply.got.empty() ? "(no version text)" : reply.got;
}

std::vector<FinderAnswer> ModuleFinder::Run(const std::vector<std::string>& ports) {
  std::vector<FinderAnswer> answers;
  for (const std::string& name : ports) {
    const std::string device = ResolvePortName(name);
    for (int baud : Rates()) {
      if (stop_.load()) return answers;
      if (OnTry) OnTry(name, baud);
      const std::string reply = Ask(device, baud);
      if (reply.empty()) continue;
      FinderAnswer answer{name, baud, reply};
      answers.push_back(answer);
      if (OnAnswer) OnAnswer(answer);
      break;  // one rate answers; the port is found
    }
  }
  return answers;
}
