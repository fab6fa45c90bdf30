/*
 * Probes serial ports for a module. Run resolves each port name and tries the Rates in order. Ask
 * opens the port alone at one rate, writes the query, answers its echo or its 0x06, and reads the
 * reply line. ReadUntil and WriteAll bound each exchange in time. Stop sets an atomic flag that
 * Run checks before each try, and the first rate that answers ends the search on that port.
 */
#include "serial/module_finder.h"

#include <poll.h>

#include <chrono>
#include <cstring>

#include "serial/port_names.h"
#include "serial/serial_device.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads until `done` holds for what came, or `waitMs` pass without a byte.
std::string ReadUntil(const SerialDevice& device, int waitMs,
                      const std::function<bool(const std::string&)>& done) {
  std::string got;
  // The predicate is tested before each read, so one already met returns at once; a poll timeout
  // or error, or a failed read, ends with whatever came.
  while (!done(got)) {
    struct pollfd p = {device.Fd(), POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) break;
    char buffer[256];
    std::string error;
    const long n = device.Read(buffer, sizeof buffer, &error);
    if (n < 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

bool WriteAll(const SerialDevice& device, const std::string& bytes) {
  size_t done = 0;
  // The whole write gets half a second; a write that takes nothing waits on WaitWritable before
  // trying again.
  const auto deadline = Clock::now() + std::chrono::milliseconds(500);
  while (done < bytes.size() && Clock::now() < deadline) {
    const long n = device.WriteSome(bytes.data() + done, bytes.size() - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
    if (n == 0) device.WaitWritable(-1, 20);
  }
  return done == bytes.size();
}

}  // namespace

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
  // The wire time of the query and its echo, and some for the module.
  const int waitMs = 150 + 2 * 10'000 / baud * 10;
  const std::string query = kQuery;
  if (!WriteAll(*port, query)) return "";
  const std::string echo = ReadUntil(*port, waitMs, [&](const std::string& got) {
    return got.size() >= query.size() || (got.size() == 1 && got[0] == '\x06');
  });
  if (echo == "\x06") {
    if (!WriteAll(*port, "\x06")) return "";
  } else if (echo == query) {
    if (!WriteAll(*port, "ACK")) return "";
  } else {
    return "";  // silence or noise: nothing that speaks the protocol at this rate
  }
  std::string reply = ReadUntil(*port, waitMs, [](const std::string& got) {
    return got.size() >= 2 && got.compare(got.size() - 2, 2, "\r\n") == 0;
  });
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
  // A module that answers with no text still counts as found, since Run treats only "" as no
  // answer.
  return reply.empty() ? "(no version text)" : reply;
}

std::vector<FinderAnswer> ModuleFinder::Run(const std::vector<std::string>& ports) {
  std::vector<FinderAnswer> answers;
  for (const std::string& name : ports) {
    const std::string device = ResolvePortName(name);
    for (int baud : Rates()) {
      // Checked before each try, so a Stop ends the search within one Ask and keeps the answers
      // found so far.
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
