#include "protocol/module_finder.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "serial/port_names.h"
#include "serial/serial_device.h"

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

// Reads until `done` holds for what came, or a bound ends it, or `wakeFd`
// becomes readable (the search is stopped).
ReadResult ReadUntil(const SerialDevice& device, int wakeFd, const ReadBounds& bounds,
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
    struct pollfd p[2] = {{device.Fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const bool wholeGap = bounds.quietMs <= left;
    const int rc = ::poll(p, 2, wholeGap ? bounds.quietMs : static_cast<int>(left));
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0 || (p[1].revents & POLLIN)) {
      r.end = rc < 0 ? ReadEnd::Failed : ReadEnd::Stopped;
      return r;
    }
    if (rc == 0) {  // quiet for the whole gap, or the window ran out first
      r.end = wholeGap ? ReadEnd::Quiet : ReadEnd::Busy;
      return r;
    }
    if (!(p[0].revents & POLLIN)) {  // hang-up or error
      r.end = ReadEnd::Failed;
      return r;
    }
    char buffer[256];
    std::string error;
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

bool WriteAll(const SerialDevice& device, int wakeFd, const std::string& bytes) {
  size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(500);
  while (done < bytes.size() && Clock::now() < deadline) {
    const long n = device.WriteSome(bytes.data() + done, bytes.size() - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
    if (n == 0 && device.WaitWritable(wakeFd, 20) == 0) {
      struct pollfd p = {wakeFd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) return false;  // stopped
    }
  }
  return done == bytes.size();
}

}  // namespace

ModuleFinder::ModuleFinder() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ModuleFinder::~ModuleFinder() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ModuleFinder::Stop() {
  stop_.store(true);
  const uint64_t one = 1;
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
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
  if (!WriteAll(*port, wakeFd_, query)) return "";
  // The echo is the query's length at most, so that what follows it on a
  // busy line is not taken for a wrong echo.
  const ReadResult echo =
      ReadUntil(*port, wakeFd_, {waitMs, 2 * waitMs, query.size()}, [&](const std::string& got) {
        return got.size() >= query.size() || (got.size() == 1 && got[0] == '\x06');
      });
  if (echo.got == "\x06") {
    if (!WriteAll(*port, wakeFd_, "\x06")) return "";
  } else if (echo.got == query) {
    if (!WriteAll(*port, wakeFd_, "ACK")) return "";
  } else {
    return "";  // silence or noise: nothing that speaks the protocol at this rate
  }
  ReadResult reply = ReadUntil(
      *port, wakeFd_, {waitMs, waitMs + kReplyWindowMs, kReplyLimit}, [](const std::string& got) {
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
