// SPDX-License-Identifier: GPL-3.0-or-later
// One open serial device: the thin layer between SerialComms and the
// operating system, one file per platform chosen in CMake:
// serial_device_posix.cpp (termios) and serial_device_win32.cpp (Win32
// communications functions). Nothing above this layer knows either.
//
// Open() takes the device for exclusive use. On Linux: an advisory lock
// (which also holds against a second open in this process and for root) and
// the terminal's exclusive mode; on Windows the system refuses a second
// open of a COM port. The line is put in raw mode: bytes pass unchanged in
// both directions.
//
// Waiting: a thread never polls or sleeps; it waits in Wait() for the line
// or for its SerialWaker, with an optional bound.
//
// Threading: one thread reads (Read, Wait for input or failure), one at a
// time writes (WriteSome, Wait for output): the caller serialises writes.
// Reading and writing may go on at the same time on different threads.
// Everything else is for the thread that owns the object.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "serial/line_settings.h"

class SerialWaker;

// Why a port did not open, in the words a user can act on.
enum class OpenFault {
  None,
  Busy,          // another program (or this one) holds it
  NoPermission,  // the user may not open the device
  NoDevice,      // nothing behind the name
  NotSerial,     // the name leads to something that is not a serial port
  Other,
};

class SerialDevice {
 public:
  // Opens `path`; on failure returns nullptr and puts the system's reason in
  // *error and its kind in *fault (when given).
  static std::unique_ptr<SerialDevice> Open(const std::string& path, std::string* error = nullptr,
                                            OpenFault* fault = nullptr);
  // Whether `path` is a terminal that could be opened for exclusive use now.
  // Opens and closes it without changing its settings.
  static bool Probe(const std::string& path);
  // The same look, saying why it would not open: OpenFault::None when it would.
  static OpenFault ProbeFault(const std::string& path);
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // What a Wait is for, and how it ended.
  enum class WaitFor {
    Input,    // received bytes to Read
    Output,   // room to WriteSome again (on Windows: the write in hand is done)
    Failure,  // nothing from the line but its failure (on Windows seen
              // only while the wait for input left a read under way)
  };
  enum class WaitResult { Ready, Woken, TimedOut, Failed };
  // Waits until the line is ready for `what`, `waker` (may be null) is woken
  // (its wakes are then drained), `timeoutMs` pass (-1: no bound) or the
  // line fails (hang-up, device gone; *error then holds the system's text).
  // Readiness wins over a wake that came at the same time; the wake then
  // ends the next wait.
  WaitResult Wait(WaitFor what, SerialWaker* waker, int timeoutMs,
                  std::string* error = nullptr) const;

  // Reads the record from the driver. False when the driver cannot be asked.
  bool GetLineSettings(LineSettings& settings) const;
  // Writes the whole record, or nothing: a record that the line cannot take
  // (data bits outside 5 to 8, "1.5" stop bits without 5 data bits, two stop
  // bits with 5 data bits, a zero rate) is refused and false returned.
  bool SetLineSettings(const LineSettings& settings);

  // The write fields bound each write on Windows (the driver ends it); reads
  // only take what is queued on either platform.
  void SetTimeouts(const CommTimeouts& timeouts);

  // Number of received bytes waiting in the driver's input queue.
  int InputQueueCount() const;
  // Throws away what was received and not yet read (left over from before
  // the port was opened, say). False when the driver cannot be asked.
  bool DiscardInput() const;
  // Reads what is queued, up to `size` bytes, without waiting. Returns the
  // count, 0 when nothing is queued, -1 when the device failed (hang-up,
  // device gone); *error then holds the system's text.
  long Read(void* buffer, size_t size, std::string* error) const;
  // Writes what the driver takes now, without waiting. Returns the count
  // (0 when its buffer is full, or the line's flow control holds it), or -1
  // when the device failed (hang-up, device gone). On Windows the bytes
  // taken go out in one overlapped write, ended by the write time-out.
  long WriteSome(const void* data, size_t size) const;

 private:
  struct Native;  // the platform's handle and state, in its own file
  SerialDevice(std::unique_ptr<Native> native, std::string path);
  std::unique_ptr<Native> native_;
  std::string path_;
  CommTimeouts timeouts_;
};
