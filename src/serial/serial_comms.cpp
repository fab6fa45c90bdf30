// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_comms.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/convert.h"
#include "common/message_boxes.h"
#include "serial/port_names.h"
#include "serial/port_tap.h"
#include "serial/port_writer.h"
#include "serial/rs232_thread.h"
#include "serial/serial_device.h"

namespace {

// The number at the start of `text`, as the C runtime's atof reads it
// (leading blanks skipped, the rest after the number ignored, 0 when there
// is none), but always with the decimal point, whatever the locale.
double LeadingNumber(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string::npos) return 0;
  if (text[start] == '+') ++start;
  double number = 0;
  const auto result = std::from_chars(text.data() + start, text.data() + text.size(), number);
  return result.ec == std::errc() ? number : 0;
}

std::unique_ptr<SerialDevice> OpenByName(const std::string& name, std::string* path,
                                         std::string* error, OpenFault* fault) {
  *path = ResolvePortName(name);
  return SerialDevice::Open(*path, error, fault);
}

// The device a port name's entry leads to ("/dev/ttyUSB0"), for the tap.
std::string DeviceBehind(const std::string& path) {
  std::error_code error;  // a Windows device name ("\\.\COM5") has no links to follow
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved.string();
}

char ParityLetter(uint8_t parity) {
  static const char kLetters[] = "NOEMS";
  return parity < 5 ? kLetters[parity] : '?';
}

}  // namespace

SerialComms::SerialComms(PortTap* tap) { control_.SetTap(tap); }

SerialComms::SerialComms(const std::string& name, PortTap* tap) {
  control_.SetTap(tap);
  std::string path;
  auto device = OpenByName(name, &path, &failureReason_, &failureFault_);
  PortName = name;
  if (!device) {
    Tell(PortEvent::Failed, failureReason_);
    throw Error();
  }
  device_ = std::move(device);
  devicePath_ = path;
  state_ = PortState::Open;
  Tell(PortEvent::Opened, DeviceBehind(path));

  // The default line setting: 19200 baud, 8 data bits, no parity, 1 stop bit.
  ReadLineSettings();
  LineSettings_.BaudRate = 19200;
  LineSettings_.ByteSize = 8;
  LineSettings_.Parity = 0;
  LineSettings_.StopBits = 0;
  LineSettings_.XonChar = 0;
  LineSettings_.XoffChar = 0;
  WriteLineSettings();
  ApplyFixedTimeouts();
  StartReceiveThread();
}

SerialComms::~SerialComms() {
  // The thread is stopped and joined first: no hook runs once the object is
  // gone, and the descriptor is never closed under a poll().
  StopReceiveThread();
  const bool hadPort = device_ != nullptr;
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    writer_.reset();  // before the device it writes to
    device_.reset();
  }
  if (hadPort) Tell(PortEvent::Closed, "");
}

void SerialComms::SetTap(PortTap* tap) { control_.SetTap(tap); }

void SerialComms::Tell(PortEvent event, const std::string& detail) {
  if (PortTap* tap = control_.Tap()) tap->Event(PortName, event, detail);
}

std::string SerialComms::LineSummary() {
  if (!ReadLineSettings()) return "";
  return std::to_string(LineSettings_.BaudRate) + " " + std::to_string(LineSettings_.ByteSize) +
         ParityLetter(LineSettings_.Parity) + GetStopBits() + " " + GetFlowControl();
}

void SerialComms::SetPort(const std::string& name, OnOpenFailure onFailure) {
  if (device_) Tell(PortEvent::Closed, "");
  PortName = name;
  // Unlike a Windows handle, a descriptor must not be
  // closed while another thread polls it: the old thread ends first. Its
  // chunk size and hook stay in control_ for the next thread.
  StopReceiveThread();
  const bool hadPort = device_ != nullptr;
  LineSettings carried;
  if (hadPort) device_->GetLineSettings(carried);
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    writer_.reset();  // before the device it writes to
    device_.reset();
    devicePath_.clear();
  }

  std::string path;
  auto device = OpenByName(name, &path, &failureReason_, &failureFault_);
  if (!device) {
    state_ = PortState::Failed;
    Tell(PortEvent::Failed, failureReason_);
    if (onFailure == OnOpenFailure::StayQuiet) return;
    std::string text =
        "Unable to Access " + name +
        "\rThe Port is either missing or already in use.\nPlease correct and try again.";
    Boxes().Show("Com Error", text, BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  if (hadPort) device->SetLineSettings(carried);
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    device_ = std::move(device);
    devicePath_ = path;
  }
  failureReason_.clear();
  failureFault_ = OpenFault::None;
  state_ = PortState::Open;
  ApplyFixedTimeouts();
  StartReceiveThread();
  Tell(PortEvent::Opened, DeviceBehind(path));
}

void SerialComms::Close() {
  StopReceiveThread();
  const bool hadPort = device_ != nullptr;
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    writer_.reset();
    device_.reset();
    devicePath_.clear();
  }
  if (hadPort) Tell(PortEvent::Closed, "");
  state_ = PortState::None;
  PortName = "0";
}

void SerialComms::DiscardInput() {
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (device_) device_->DiscardInput();
}

std::string SerialComms::DevicePath() const {
  std::lock_guard<std::mutex> lock(writeMutex_);
  return devicePath_;
}

bool SerialComms::ReadLineSettings() { return device_ && device_->GetLineSettings(LineSettings_); }

void SerialComms::WriteLineSettings() {
  if (!device_) return;
  device_->SetLineSettings(LineSettings_);
  if (control_.Tap()) Tell(PortEvent::Configured, LineSummary());
}

void SerialComms::ApplyFixedTimeouts() {
  CommTimeouts t;
  t.ReadIntervalTimeout = 10;
  t.ReadTotalTimeoutMultiplier = 10;
  t.ReadTotalTimeoutConstant = 50;
  t.WriteTotalTimeoutMultiplier = 10;
  t.WriteTotalTimeoutConstant = 150;
  std::lock_guard<std::mutex> lock(writeMutex_);
  device_->SetTimeouts(t);
  // Writes go through the writer from now on, with these time-outs.
  writer_ = std::make_unique<PortWriter>(*device_, t);
}

void SerialComms::StopReceiveThread() { RxThread.reset(); }

void SerialComms::StartReceiveThread() {
  RxThread = std::make_unique<RS232RXThread>(*device_, control_, PortName);
}

void SerialComms::SetBaudRate(const std::string& text) {
  const int rate = StrToInt(text);
  ReadLineSettings();
  LineSettings_.BaudRate = static_cast<uint32_t>(rate);
  WriteLineSettings();
}

std::string SerialComms::GetBaudRate() {
  ReadLineSettings();
  return std::to_string(LineSettings_.BaudRate);
}

void SerialComms::SetDataBits(const std::string& text) {
  const int bits = StrToInt(text);
  ReadLineSettings();
  LineSettings_.ByteSize = static_cast<uint8_t>(bits);
  WriteLineSettings();
}

std::string SerialComms::GetDataBits() {
  ReadLineSettings();
  return std::to_string(LineSettings_.ByteSize);
}

void SerialComms::SetStopBits(const std::string& text) {
  // Tenths of the number, truncated toward zero: "1" 10, "1.5" 15, "2" 20.
  const double number = LeadingNumber(text);
  const double tenths = number * 10;
  const int code = tenths > -1e9 && tenths < 1e9 ? static_cast<int>(tenths) : 0;
  ReadLineSettings();
  if (code == 10) LineSettings_.StopBits = 0;
  if (code == 15) LineSettings_.StopBits = 1;
  if (code == 20) LineSettings_.StopBits = 2;
  WriteLineSettings();
}

std::string SerialComms::GetStopBits() {
  ReadLineSettings();
  switch (LineSettings_.StopBits) {
    case 0:
      return "1";
    case 1:
      return "1.5";
    case 2:
      return "2";
    default:
      return "";
  }
}

void SerialComms::SetFlowControl(const std::string& text) {
  ReadLineSettings();
  if (text == "HARDWARE") {
    LineSettings_.fOutxCtsFlow = true;
    LineSettings_.fRtsControl = 1;
  } else if (text == "NONE") {
    LineSettings_.fOutxCtsFlow = false;
    LineSettings_.fRtsControl = 0;
  }
  WriteLineSettings();
}

std::string SerialComms::GetFlowControl() {
  ReadLineSettings();
  return LineSettings_.fRtsControl != 0 ? "HARDWARE" : "NONE";
}

int SerialComms::Write(const void* data, size_t size) {
  if (size == 0) return 0;
  std::lock_guard<std::mutex> lock(writeMutex_);
  const size_t accepted = writer_ ? writer_->Write(data, size) : 0;
  if (PortTap* tap = control_.Tap()) {
    // Under the write lock, so the tap sees the writes in their order.
    if (accepted == size) {
      tap->Sent(PortName, static_cast<const char*>(data), size);
    } else {
      tap->Event(PortName, PortEvent::Dropped, std::to_string(size));
    }
  }
  return static_cast<int>(accepted);  // 0 without a port: lost, as on a closed line
}

size_t SerialComms::PendingWriteBytes() const {
  std::lock_guard<std::mutex> lock(writeMutex_);
  return writer_ ? writer_->Pending() : 0;
}

bool SerialComms::LineLost() const {
  return state_ == PortState::Open && RxThread && RxThread->Finished();
}

int SerialComms::WriteText(const std::string& text) {
  // Only the bytes before a zero byte: the text ends there.
  return Write(text.data(), std::strlen(text.c_str()));
}

int SerialComms::WriteText(const char* text) { return text ? Write(text, std::strlen(text)) : 0; }

int SerialComms::WriteByte(unsigned char value) { return Write(&value, 1); }

int SerialComms::WriteBytes(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
