// SPDX-License-Identifier: GPL-3.0-or-later
// Windows form of the cable: the module's side of a pair of COM ports that
// the host joins ($DAXO_PORT_PAIRS), through the program's own serial layer.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "pty.h"

namespace {

struct PortPair {
  std::string program;  // "COM20": what the program opens
  std::string module;   // "COM40": this side
};

std::vector<PortPair> PortPairs() {
  std::vector<PortPair> pairs;
  const char* text = std::getenv("DAXO_PORT_PAIRS");
  std::istringstream words(text ? text : "");
  std::string word;
  while (words >> word) {
    const size_t colon = word.find(':');
    if (colon != std::string::npos)
      pairs.push_back({word.substr(0, colon), word.substr(colon + 1)});
  }
  return pairs;
}

// The pairs are taken in turn, so that what a test left on one line has
// drained before the line is used again.
PortPair NextPair() {
  static const std::vector<PortPair> pairs = PortPairs();
  static std::atomic<size_t> next{0};
  if (pairs.empty()) throw std::runtime_error("no port pairs: set DAXO_PORT_PAIRS");
  return pairs[next.fetch_add(1) % pairs.size()];
}

std::string Device(const std::string& name) { return "\\\\.\\" + name; }

}  // namespace

Pty::Pty() { Open(); }

Pty::~Pty() { HangUp(); }

void Pty::Open() {
  const PortPair pair = NextPair();
  std::string error;
  module_ = SerialDevice::Open(Device(pair.module), &error);
  if (!module_) throw std::runtime_error("cannot open " + pair.module + ": " + error);
  LineSettings raw;  // 8N1 at the usual rate; the host's link ignores rates
  module_->SetLineSettings(raw);
  module_->DiscardInput();
  slavePath_ = Device(pair.program);
}

bool Pty::Reopen() {
  HangUp();
  try {
    Open();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

bool Pty::IsHungUp() const { return module_ == nullptr; }

unsigned Pty::ProgramBaud() const { return 0; }

void Pty::HangUp() { module_.reset(); }

void Pty::SetDraining(bool) {}

void Pty::Wake() { waker_.Wake(); }

void Pty::ExactShortWaits() {}

bool Pty::WaitReadable(const std::chrono::nanoseconds* timeout) {
  int timeoutMs = -1;
  if (timeout) {
    // Rounded up: a wait that ends early only loops once more.
    timeoutMs = static_cast<int>((std::max<long long>(0, timeout->count()) + 999'999) / 1'000'000);
  }
  if (!module_) {  // unplugged: only a wake or the time can end the wait
    const DWORD ms = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    ::WaitForSingleObject(reinterpret_cast<HANDLE>(waker_.Native()), ms);
    waker_.Drain();
    return false;
  }
  return module_->Wait(SerialDevice::WaitFor::Input, &waker_, timeoutMs) ==
         SerialDevice::WaitResult::Ready;
}

void Pty::Write(const std::string& bytes) {
  size_t done = 0;
  while (module_ && done < bytes.size()) {
    const long n = module_->WriteSome(bytes.data() + done, bytes.size() - done);
    if (n < 0) break;
    done += static_cast<size_t>(n);
    if (done < bytes.size() && module_->Wait(SerialDevice::WaitFor::Output, nullptr, 1000) !=
                                   SerialDevice::WaitResult::Ready)
      break;  // nobody reads the other side
  }
}

std::string Pty::Read(int timeoutMs) {
  std::string out;
  if (!module_) return out;
  if (timeoutMs > 0 && module_->Wait(SerialDevice::WaitFor::Input, nullptr, timeoutMs) !=
                           SerialDevice::WaitResult::Ready)
    return out;
  char buffer[4096];
  std::string error;
  for (;;) {
    const long n = module_->Read(buffer, sizeof buffer, &error);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}
