// ModuleFinder: looks for a module on the ports at the rates it can use.
//
// For each port and each UART rate of the module's command set it opens
// the port alone (8N1, no handshaking), sends the version query
// "QX_CMD#T3", answers a whole echo with "ACK" (or a fast acknowledgement
// 0x06 with 0x06), and takes the reply up to its line end. A transmit-only
// module never answers, so it cannot be found this way.
//
// Threading: Run blocks and is meant for a worker thread; Stop may be
// called from any thread. The callbacks run on the worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct FinderAnswer {
  std::string port;  // "COM1"
  int baud = 0;
  std::string reply;  // the version text, without its line end
};

class ModuleFinder {
 public:
  // The rates of "QX_CMD#U1" … "QX_CMD#U5", the usual one first.
  static const std::vector<int>& Rates();
  static constexpr const char* kQuery = "QX_CMD#T3";

  std::function<void(const std::string& port, int baud)> OnTry;
  std::function<void(const FinderAnswer& answer)> OnAnswer;

  // Tries every port in `ports` (COM names) at every rate; returns the answers.
  std::vector<FinderAnswer> Run(const std::vector<std::string>& ports);
  void Stop() { stop_.store(true); }

  // One try: the reply, or "" when nothing answered as a module does.
  static std::string Ask(const std::string& device, int baud);

 private:
  std::atomic<bool> stop_{false};
};
