// SPDX-License-Identifier: GPL-3.0-or-later
// SerialComms: one serial port of the program, opened by name for exclusive
// use, with fixed time-outs, line settings read and changed as the texts the
// settings dialog lists ("19200", "8", "1.5", "HARDWARE"), writes, and the
// receive thread that hands received chunks to a replaceable hook.
//
// States: None (built without a port, PortName "0"), Open, Failed (the last
// SetPort could not open its port; PortName keeps the failed name).
//
// Threading contract:
//  - main thread only: constructors, destructor, SetPort, the line-settings
//    setters and getters, GetPort, State;
//  - any thread, including the receive thread and its hook: WriteText,
//    WriteByte, WriteBytes (each one whole write, never interleaved with another, in
//    the order of the calls; the caller does not wait for transmission:
//    see port_writer.h),
//    SetChunkSize, SetReceiveHook, GetReceiveHook, GetChunkSize,
//    SetHookContext (atomics replaced whole);
//  - SetPort and the destructor wait for the receive thread to end, so they
//    must not be called from a receive hook.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "serial/line_settings.h"
#include "serial/port_tap.h"
#include "serial/receive_control.h"
#include "serial/serial_device.h"

class PortWriter;
class RS232RXThread;

class SerialComms {
 public:
  // Thrown by the constructor that opens a port when the port cannot be opened.
  struct Error : std::exception {
    const char* Message = "Cannot Access the Selected Port";
    const char* what() const noexcept override { return Message; }
  };

  enum class PortState { None, Open, Failed };

  // `tap`, when given, sees the port's traffic and state from the start.
  explicit SerialComms(PortTap* tap = nullptr);
  explicit SerialComms(const std::string& name, PortTap* tap = nullptr);
  ~SerialComms();
  SerialComms(const SerialComms&) = delete;
  SerialComms& operator=(const SerialComms&) = delete;

  PortState State() const { return state_; }
  bool IsFailed() const { return state_ == PortState::Failed; }

  // What SetPort does when the port does not open: a "Com Error" box for
  // a port the user chose, nothing for one the program tries again by
  // itself (the caller says what it waits for).
  enum class OnOpenFailure { ShowBox, StayQuiet };
  void SetPort(const std::string& name, OnOpenFailure onFailure = OnOpenFailure::ShowBox);
  // Closes the port, if any: state None, no name. The hook and chunk size stay.
  void Close();
  std::string GetPort() const { return PortName; }

  void SetBaudRate(const std::string& text);
  std::string GetBaudRate();
  void SetDataBits(const std::string& text);
  std::string GetDataBits();
  void SetStopBits(const std::string& text);
  std::string GetStopBits();
  void SetFlowControl(const std::string& text);
  std::string GetFlowControl();

  int WriteText(const std::string& text);
  int WriteText(const char* text);
  int WriteByte(unsigned char value);
  // Every byte of `bytes`, zero bytes included (WriteText ends at the first
  // one): a text typed with hex escapes.
  int WriteBytes(const std::string& bytes);
  // Bytes written but not yet on the line (waiting for the line to drain).
  size_t PendingWriteBytes() const;
  // Throws away what the driver holds of the received bytes (left on the
  // line from before the port was opened). The receive thread reads nothing
  // while no hook is set, so called before SetReceiveHook it drops all that
  // waited at the open. Main thread; the window's own port never calls it.
  void DiscardInput();

  void SetChunkSize(int n) { control_.SetChunkSize(n); }
  int GetChunkSize() const { return control_.ChunkSize(); }
  void SetReceiveHook(ReceiveHook hook) { control_.SetHook(hook); }
  ReceiveHook GetReceiveHook() const { return control_.Hook(); }
  // The owner the hook finds through ReceivingContext(); null unless set.
  // Set it before the hook that needs it. Any thread.
  void SetHookContext(void* context) { control_.SetHookContext(context); }
  // Inside a hook: the context set on the port whose receive thread calls
  // it; null on any other thread.
  static void* ReceivingContext() { return ReceiveControl::DeliveringContext(); }

  // The settings-store key under which this port's settings are kept.
  std::string RegistryKey;

  // The device path now open (for messages and tests), or "".
  std::string DevicePath() const;
  // Why the last open failed (the system's text), "" after a good one.
  std::string FailureReason() const { return failureReason_; }
  // Its kind, OpenFault::None after a good one.
  OpenFault FailureFault() const { return failureFault_; }
  // The line settings as "19200 8N1 NONE" (rate, data bits, parity, stop
  // bits, handshaking), "" without an open port. Main thread.
  std::string LineSummary();

  // The tap that sees this port's traffic and state from now on; it must
  // outlive the port. Main thread.
  void SetTap(PortTap* tap);
  PortTap* Tap() const { return control_.Tap(); }

  // True when the port is open but its line has gone (hang-up or read
  // error, reported once by the receive thread): nothing more will arrive
  // until the port is opened again. Main thread.
  bool LineLost() const;

 private:
  bool ReadLineSettings();   // port -> cache; false without an open port
  void WriteLineSettings();  // cache -> port
  void ApplyFixedTimeouts();
  void StopReceiveThread();
  void StartReceiveThread();
  int Write(const void* data, size_t size);
  void Tell(PortEvent event, const std::string& detail);  // to the tap, if any

  // PortName, LineSettings_ (the type's name taken) and RxThread are the
  // port's fixed names, kept as they are; the other members are ours, in the
  // house style.
  PortState state_ = PortState::None;
  std::string PortName = "0";
  std::string devicePath_;
  std::string failureReason_;
  OpenFault failureFault_ = OpenFault::None;
  LineSettings LineSettings_;  // cache of the last record read or written
  ReceiveControl control_;
  // Guards device_ against a write from another thread while SetPort
  // replaces it, and keeps the bytes of two writes from interleaving.
  mutable std::mutex writeMutex_;
  std::unique_ptr<SerialDevice> device_;
  std::unique_ptr<PortWriter> writer_;  // puts writes on the line without waiting
  std::unique_ptr<RS232RXThread> RxThread;
};
