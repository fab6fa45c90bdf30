// SPDX-License-Identifier: GPL-3.0-or-later
// win32-serial-check: checks the serial layer's Windows form on a COM port
// where the virtual module answers (scripts/windows-test runs it under wine,
// with the port mapped to the module's pseudo-terminal).
//
//   win32-serial-check COMn exchange       echo, "ACK" and the reply through SerialComms
//   win32-serial-check COMn rate GOOD BAD  the module answers at GOOD only (--rate-strict GOOD)
//   win32-serial-check COMn wake           wakes and cancels on an idle line
//   win32-serial-check COMn hang-up        prints "waiting", then expects the line lost
//
// Prints "ok NAME" or "FAIL NAME: why" per check; the exit status is the
// number of failures (2 for a usage error).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/message_boxes.h"
#include "serial/port_names.h"
#include "serial/port_tap.h"
#include "serial/rs232_thread.h"
#include "serial/serial_comms.h"
#include "serial/serial_device.h"
#include "serial/serial_waker.h"

namespace {

using namespace std::chrono_literals;

int failures = 0;

void Check(bool good, const std::string& name, const std::string& why = "") {
  if (good) {
    std::printf("ok %s\n", name.c_str());
  } else {
    std::printf("FAIL %s: %s\n", name.c_str(), why.c_str());
    ++failures;
  }
  std::fflush(stdout);
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : hex;
  }
  return out;
}

// What the receive hook got, with a bounded wait for a condition on it.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::string bytes;
  bool WaitFor(const std::function<bool(const std::string&)>& done,
               std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, bound, [&] { return done(bytes); });
  }
  std::string Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string out;
    out.swap(bytes);
    return out;
  }
} received;

void Hook(const char* data, int count) {
  {
    std::lock_guard<std::mutex> lock(received.mutex);
    received.bytes.append(data, static_cast<size_t>(count));
  }
  received.changed.notify_all();
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Message boxes and lost lines, as the window would see them.
struct Recorder : MessageBoxes, PortTap {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> boxes;
  std::vector<std::string> lost;
  BoxResult Show(const std::string& caption, const std::string& text, BoxIcon,
                 BoxButtons) override {
    std::lock_guard<std::mutex> lock(mutex);
    boxes.push_back(caption + ": " + text);
    changed.notify_all();
    return BoxResult::Ok;
  }
  void Event(const std::string&, PortEvent event, const std::string& detail) override {
    if (event != PortEvent::LineLost) return;
    std::lock_guard<std::mutex> lock(mutex);
    lost.push_back(detail);
    changed.notify_all();
  }
} recorder;

// Command, echo, "ACK", reply: the module's conversation through the
// program's own port class (writer, receive thread, device).
void Exchange(const std::string& port) {
  SerialComms comms(port, &recorder);
  comms.SetBaudRate("19200");
  Check(comms.LineSummary().rfind("19200 8N1", 0) == 0, "line settings read back",
        comms.LineSummary());
  comms.SetReceiveHook(Hook);
  const std::string command = "QX_CMD#T3";
  comms.WriteText(command);
  const bool echoed =
      received.WaitFor([&](const std::string& b) { return b.size() >= command.size(); }, 5s);
  const std::string echo = received.Take();
  Check(echoed && echo == command, "each character echoed", Printable(echo));
  comms.WriteText("ACK");
  const bool replied =
      received.WaitFor([](const std::string& b) { return EndsWith(b, "\r\n"); }, 5s);
  const std::string reply = received.Take();
  Check(replied && reply.size() > 2, "reply after ACK", Printable(reply));
  // A second command right after: nothing of the first is left over.
  comms.WriteText("QX_CMD#T3");
  received.WaitFor([&](const std::string& b) { return b.size() >= command.size(); }, 5s);
  Check(received.Take() == command, "second exchange starts clean");
  comms.WriteText("ACK");
  received.WaitFor([](const std::string& b) { return EndsWith(b, "\r\n"); }, 5s);
  Check(received.Take() == reply, "second reply is the same", reply);
}

// The line's rate reaches the module: at GOOD it answers, at BAD what it
// hears is noise.
void Rate(const std::string& port, const std::string& good, const std::string& bad) {
  SerialComms comms(port, &recorder);
  comms.SetReceiveHook(Hook);
  const std::string command = "QX_CMD#T3";
  comms.SetBaudRate(bad);
  Check(comms.GetBaudRate() == bad, "rate " + bad + " set", comms.GetBaudRate());
  comms.WriteText(command);
  // Nothing may come back; the bound only limits how long we listen.
  const bool answered = received.WaitFor([](const std::string& b) { return !b.empty(); }, 700ms);
  Check(!answered, "no echo at " + bad, Printable(received.Take()));
  comms.SetBaudRate(good);
  Check(comms.GetBaudRate() == good, "rate " + good + " set", comms.GetBaudRate());
  comms.WriteText(command);
  received.WaitFor([&](const std::string& b) { return b.size() >= command.size(); }, 5s);
  const std::string echo = received.Take();
  Check(echo == command, "echo at " + good, Printable(echo));
  comms.WriteText("ACK");
  Check(received.WaitFor([](const std::string& b) { return EndsWith(b, "\r\n"); }, 5s),
        "reply at " + good);
}

// Wakes and cancels on an idle line: a waiting read and a pending write
// never hold up a stop, and stopping is not a failure.
void Wake(const std::string& port) {
  std::string error;
  auto device = SerialDevice::Open(ResolvePortName(port), &error);
  Check(device != nullptr, "open " + port, error);
  if (!device) return;

  SerialWaker waker;
  waker.Wake();  // a wake before the wait ends it at once
  Check(device->Wait(SerialDevice::WaitFor::Input, &waker, 5000) == SerialDevice::WaitResult::Woken,
        "an earlier wake ends the wait");
  Check(
      device->Wait(SerialDevice::WaitFor::Input, &waker, 50) == SerialDevice::WaitResult::TimedOut,
      "wakes do not pile up");

  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
  bool done = false;
  SerialDevice::WaitResult result = SerialDevice::WaitResult::Failed;
  std::thread reader([&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      waiting = true;
    }
    changed.notify_all();
    const auto r = device->Wait(SerialDevice::WaitFor::Input, &waker, -1);
    std::lock_guard<std::mutex> lock(mutex);
    result = r;
    done = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return waiting; });
  }
  waker.Wake();
  {
    std::unique_lock<std::mutex> lock(mutex);
    Check(changed.wait_for(lock, 5s, [&] { return done; }) &&
              result == SerialDevice::WaitResult::Woken,
          "a wake ends a wait without a bound");
  }
  reader.join();
  // The read that the wait left pending is cancelled when the device closes.
  device.reset();
  Check(true, "closed with a read pending");

  // The program's receive thread on the idle line: a new chunk size wakes it,
  // a stop ends it, and neither is a failure.
  auto again = SerialDevice::Open(ResolvePortName(port), &error);
  Check(again != nullptr, "reopened after close", error);
  if (!again) return;
  ReceiveControl control;
  control.SetTap(&recorder);
  control.SetHook(Hook);
  auto thread = std::make_unique<RS232RXThread>(*again, control, port);
  control.SetChunkSize(3);
  bool stopped = false;
  std::thread stopper([&] {
    thread.reset();  // requests the stop and joins
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    Check(changed.wait_for(lock, 5s, [&] { return stopped; }), "a stop ends the receive thread");
  }
  stopper.join();
  std::lock_guard<std::mutex> lock(recorder.mutex);
  Check(recorder.boxes.empty() && recorder.lost.empty(), "stopping is not a failure",
        recorder.boxes.empty() ? "" : recorder.boxes.front());
}

// The module goes away (scripts/windows-test unplugs it after "waiting"):
// the receive thread reports the lost line once, with the system's text.
void HangUp(const std::string& port) {
  SerialComms comms(port, &recorder);
  comms.SetReceiveHook(Hook);
  std::printf("waiting\n");
  std::fflush(stdout);
  std::unique_lock<std::mutex> lock(recorder.mutex);
  const bool lost = recorder.changed.wait_for(lock, 60s, [] { return !recorder.lost.empty(); });
  Check(lost, "hang-up is a lost line");
  if (!lost) return;
  std::printf("lost: %s\n", recorder.lost.front().c_str());
  // The one message box may follow the tap's report.
  recorder.changed.wait_for(lock, 5s, [] { return !recorder.boxes.empty(); });
  Check(recorder.lost.size() == 1 && recorder.boxes.size() == 1, "reported once",
        std::to_string(recorder.boxes.size()) + " boxes");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: win32-serial-check COMn exchange|rate GOOD BAD|wake|hang-up\n");
    return 2;
  }
  InstallMessageBoxes(&recorder);
  const std::string& port = args[0];
  const std::string& what = args[1];
  try {
    if (what == "exchange") {
      Exchange(port);
    } else if (what == "rate" && args.size() == 4) {
      Rate(port, args[2], args[3]);
    } else if (what == "wake") {
      Wake(port);
    } else if (what == "hang-up") {
      HangUp(port);
    } else {
      std::fprintf(stderr, "win32-serial-check: unknown check %s\n", what.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    Check(false, what, e.what());
  }
  return failures;
}
