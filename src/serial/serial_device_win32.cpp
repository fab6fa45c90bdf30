// SPDX-License-Identifier: GPL-3.0-or-later
// Windows realisation of SerialDevice on the Win32 communications
// functions: the port opened exclusively and overlapped, the line record as
// a DCB (LineSettings uses its fields and encodings), and waits in
// WaitForMultipleObjects on an overlapped operation and the waker's event.
//
// Receiving: an overlapped one-byte ReadFile is the wait for input (a
// WaitCommEvent for received characters is not dependable on every driver);
// its byte is held and handed out first by the next Read, followed by the
// bytes ClearCommError reports waiting. While that read is pending the
// driver gives it the first byte to arrive, so Read takes nothing from the
// queue until it has completed: the order of the bytes is kept.
//
// Sending: WriteSome copies what it takes into one overlapped WriteFile,
// which the driver ends after the write time-out (SetTimeouts); Wait for
// output waits for that write.
//
// Any read or status failure but the cancel at close means the line is lost.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "serial/serial_device.h"
#include "serial/serial_trace.h"
#include "serial/serial_waker.h"

namespace {

constexpr DWORD kWriteBuffer = 4096;
// How long closing waits for a write still under way (a last "ACK") when
// the write has no time-out of its own.
constexpr DWORD kCloseWaitMs = 500;

std::string SystemText(DWORD code) {
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n && text ? std::string(text, n) : "system error " + std::to_string(code);
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
    out.pop_back();
  return out;
}

// A COM port that another program holds answers "access denied".
OpenFault FaultOf(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return OpenFault::Busy;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DEV_NOT_EXIST:
      return OpenFault::NoDevice;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_HANDLE:
      return OpenFault::NotSerial;
    default:
      return OpenFault::Other;
  }
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

HANDLE OpenPort(const std::string& path) {
  return ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

// One overlapped operation's record and its manual-reset event.
struct Overlapped {
  OVERLAPPED ov{};
  bool pending = false;
  Overlapped() {
    ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ov.hEvent) throw std::runtime_error("cannot create an event for a serial port");
  }
  ~Overlapped() { ::CloseHandle(ov.hEvent); }
  void Reset() {
    const HANDLE event = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = event;
    ::ResetEvent(event);
  }
};

}  // namespace

struct SerialDevice::Native {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DCB originalDcb{};
  COMMTIMEOUTS originalTimeouts{};
  bool haveOriginal = false;
  // Receiving (the reading thread only).
  Overlapped read;
  unsigned char byte = 0;  // the waiting read's byte
  std::atomic<bool> held{
      false};  // `byte` arrived and is not handed out yet (read by InputQueueCount)
  // Sending (the writing thread only).
  Overlapped write;
  char out[kWriteBuffer];
  DWORD outSize = 0;

  // The waiting read has ended: keeps its byte. False when the line failed.
  bool FinishRead(std::string* error) {
    DWORD got = 0;
    read.pending = false;
    if (!::GetOverlappedResult(handle, &read.ov, &got, FALSE)) {
      if (error) *error = SystemText(::GetLastError());
      return false;
    }
    held = got == 1;
    return true;
  }
  // Starts the one-byte read unless one is under way or a byte is held.
  bool StartRead(std::string* error) {
    if (read.pending || held) return true;
    read.Reset();
    DWORD got = 0;
    if (::ReadFile(handle, &byte, 1, &got, &read.ov)) {
      held = got == 1;
      return true;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_IO_PENDING) {
      read.pending = true;
      return true;
    }
    if (error) *error = SystemText(code);
    return false;
  }
  // Bytes the driver holds for reading; -1 when the line failed.
  long Queued(std::string* error) const {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle, &errors, &status)) {
      if (error) *error = SystemText(::GetLastError());
      return -1;
    }
    return static_cast<long>(status.cbInQue);
  }
  bool FinishWrite() {
    DWORD done = 0;
    write.pending = false;
    if (!::GetOverlappedResult(handle, &write.ov, &done, FALSE)) {
      // Some drivers end a write at its time-out with an error: not a lost line.
      const DWORD code = ::GetLastError();
      if (code != ERROR_COUNTER_TIMEOUT && code != ERROR_SEM_TIMEOUT) return false;
    }
    if (done < outSize) {
      qCDebug(lcSerial, "write time-out: %lu of %lu bytes sent", static_cast<unsigned long>(done),
              static_cast<unsigned long>(outSize));
    }
    return true;
  }
};

SerialWaker::SerialWaker()
    : native_(reinterpret_cast<std::intptr_t>(::CreateEventW(nullptr, FALSE, FALSE, nullptr))) {
  if (!native_) throw std::runtime_error("cannot create a wake-up event for a serial port");
}

SerialWaker::~SerialWaker() { ::CloseHandle(reinterpret_cast<HANDLE>(native_)); }

void SerialWaker::Wake() { ::SetEvent(reinterpret_cast<HANDLE>(native_)); }

// An auto-reset event: the wait that saw it has taken it already.
void SerialWaker::Drain() { ::ResetEvent(reinterpret_cast<HANDLE>(native_)); }

SerialDevice::SerialDevice(std::unique_ptr<Native> native, std::string path)
    : native_(std::move(native)), path_(std::move(path)) {}

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path, std::string* error,
                                                 OpenFault* fault) {
  auto fail = [&](DWORD code) -> std::unique_ptr<SerialDevice> {
    if (error) *error = SystemText(code);
    if (fault) *fault = FaultOf(code);
    qCDebug(lcSerial, "open %s failed: %s", path.c_str(), SystemText(code).c_str());
    return nullptr;
  };
  if (path.empty()) return fail(ERROR_FILE_NOT_FOUND);
  const HANDLE handle = OpenPort(path);
  if (handle == INVALID_HANDLE_VALUE) return fail(::GetLastError());
  auto native = std::make_unique<Native>();
  native->handle = handle;
  native->originalDcb.DCBlength = sizeof(DCB);
  if (!::GetCommState(handle, &native->originalDcb) ||
      !::GetCommTimeouts(handle, &native->originalTimeouts)) {  // not a serial port
    const DWORD code = ::GetLastError();
    ::CloseHandle(handle);
    return fail(code);
  }
  native->haveOriginal = true;

  // Raw: no character is replaced, dropped or taken as flow control, and an
  // error does not stop the port's I/O until it is cleared.
  DCB raw = native->originalDcb;
  raw.fBinary = TRUE;
  raw.fOutX = FALSE;
  raw.fInX = FALSE;
  raw.fErrorChar = FALSE;
  raw.fNull = FALSE;
  raw.fAbortOnError = FALSE;
  raw.fOutxDsrFlow = FALSE;
  raw.fDsrSensitivity = FALSE;
  raw.fDtrControl = DTR_CONTROL_ENABLE;
  ::SetCommState(handle, &raw);
  // Reads wait for the bytes they ask for (one, or what is queued); writes
  // have no bound until SetTimeouts gives them one.
  COMMTIMEOUTS none{};
  ::SetCommTimeouts(handle, &none);
  ::PurgeComm(handle, PURGE_RXABORT | PURGE_TXABORT);

  std::unique_ptr<SerialDevice> device(new SerialDevice(std::move(native), path));
  qCDebug(lcSerial, "opened %s", path.c_str());
  return device;
}

bool SerialDevice::Probe(const std::string& path) { return ProbeFault(path) == OpenFault::None; }

OpenFault SerialDevice::ProbeFault(const std::string& path) {
  if (path.empty()) return OpenFault::NoDevice;
  const HANDLE handle = OpenPort(path);
  if (handle == INVALID_HANDLE_VALUE) return FaultOf(::GetLastError());
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  const OpenFault fault =
      ::GetCommState(handle, &dcb) != 0 ? OpenFault::None : FaultOf(::GetLastError());
  ::CloseHandle(handle);
  return fault;
}

SerialDevice::~SerialDevice() {
  Native& n = *native_;
  if (n.write.pending) {
    // A write under way ends by its own time-out; one without a bound gets a short while.
    const DWORD bound = timeouts_.WriteTotalTimeoutConstant || timeouts_.WriteTotalTimeoutMultiplier
                            ? timeouts_.WriteTotalTimeoutConstant +
                                  timeouts_.WriteTotalTimeoutMultiplier * n.outSize
                            : kCloseWaitMs;
    if (::WaitForSingleObject(n.write.ov.hEvent, bound) != WAIT_OBJECT_0) {
      ::CancelIoEx(n.handle, &n.write.ov);
    }
    DWORD done = 0;
    ::GetOverlappedResult(n.handle, &n.write.ov, &done, TRUE);
  }
  if (n.read.pending) {
    ::CancelIoEx(n.handle, &n.read.ov);
    DWORD got = 0;
    ::GetOverlappedResult(n.handle, &n.read.ov, &got, TRUE);  // ends as cancelled
  }
  if (n.haveOriginal) {
    ::SetCommState(n.handle, &n.originalDcb);
    ::SetCommTimeouts(n.handle, &n.originalTimeouts);
  }
  ::CloseHandle(n.handle);
  qCDebug(lcSerial, "closed %s", path_.c_str());
}

void SerialDevice::SetTimeouts(const CommTimeouts& timeouts) {
  timeouts_ = timeouts;
  // Reads keep their model (see Open); the write fields bound each write.
  COMMTIMEOUTS t{};
  t.WriteTotalTimeoutMultiplier = timeouts.WriteTotalTimeoutMultiplier;
  t.WriteTotalTimeoutConstant = timeouts.WriteTotalTimeoutConstant;
  ::SetCommTimeouts(native_->handle, &t);
}

bool SerialDevice::GetLineSettings(LineSettings& settings) const {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(native_->handle, &dcb)) return false;
  settings.BaudRate = dcb.BaudRate;
  settings.ByteSize = dcb.ByteSize;
  settings.Parity = dcb.Parity;
  settings.StopBits = dcb.StopBits;
  settings.XonChar = static_cast<uint8_t>(dcb.XonChar);
  settings.XoffChar = static_cast<uint8_t>(dcb.XoffChar);
  settings.fOutxCtsFlow = dcb.fOutxCtsFlow != 0;
  settings.fRtsControl = static_cast<uint8_t>(dcb.fRtsControl);
  return true;
}

bool SerialDevice::SetLineSettings(const LineSettings& settings) {
  if (!IsAcceptableLineSettings(settings)) {
    qCDebug(lcSerial, "line setting refused (%u baud, %u bits, stop code %u)", settings.BaudRate,
            settings.ByteSize, settings.StopBits);
    return false;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(native_->handle, &dcb)) return false;
  dcb.BaudRate = settings.BaudRate;
  dcb.ByteSize = settings.ByteSize;
  dcb.Parity = settings.Parity;
  dcb.fParity = settings.Parity != NOPARITY;
  dcb.StopBits = settings.StopBits;
  dcb.XonChar = static_cast<char>(settings.XonChar);
  dcb.XoffChar = static_cast<char>(settings.XoffChar);
  dcb.fOutxCtsFlow = settings.fOutxCtsFlow;
  dcb.fRtsControl = settings.fRtsControl;
  if (!::SetCommState(native_->handle, &dcb)) {
    qCDebug(lcSerial, "SetCommState: %s", SystemText(::GetLastError()).c_str());
    return false;
  }
  if (settings.fRtsControl == RTS_CONTROL_DISABLE || settings.fRtsControl == RTS_CONTROL_ENABLE) {
    // Ports without modem lines refuse this; that is fine.
    ::EscapeCommFunction(native_->handle,
                         settings.fRtsControl == RTS_CONTROL_ENABLE ? SETRTS : CLRRTS);
  }
  return true;
}

int SerialDevice::InputQueueCount() const {
  const long queued = native_->Queued(nullptr);
  return (queued < 0 ? 0 : static_cast<int>(queued)) + (native_->held ? 1 : 0);
}

bool SerialDevice::DiscardInput() const {
  // Called before the receive thread listens (no read of its own waits and
  // no byte is held): what the driver holds is dropped.
  return ::PurgeComm(native_->handle, PURGE_RXCLEAR) != 0;
}

long SerialDevice::Read(void* buffer, size_t size, std::string* error) const {
  Native& n = *native_;
  if (size == 0) return 0;
  if (n.read.pending) {
    // Until the waiting read has its byte, every byte goes to it first.
    if (!HasOverlappedIoCompleted(&n.read.ov)) return 0;
    if (!n.FinishRead(error)) return -1;
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  if (n.held) {
    bytes[got++] = n.byte;
    n.held = false;
  }
  const long queued = n.Queued(error);
  if (queued < 0) return -1;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(static_cast<size_t>(queued), size - got));
  if (want == 0) return static_cast<long>(got);
  // The bytes are there: the read completes at once.
  n.read.Reset();
  DWORD took = 0;
  if (!::ReadFile(n.handle, bytes + got, want, &took, &n.read.ov)) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_IO_PENDING || !::GetOverlappedResult(n.handle, &n.read.ov, &took, TRUE)) {
      if (error) *error = SystemText(code == ERROR_IO_PENDING ? ::GetLastError() : code);
      return -1;
    }
  }
  return static_cast<long>(got + took);
}

long SerialDevice::WriteSome(const void* data, size_t size) const {
  Native& n = *native_;
  if (n.write.pending) {
    if (!HasOverlappedIoCompleted(&n.write.ov)) return 0;
    if (!n.FinishWrite()) return -1;
  }
  if (size == 0) return 0;
  n.outSize = static_cast<DWORD>(std::min<size_t>(size, kWriteBuffer));
  std::memcpy(n.out, data, n.outSize);
  n.write.Reset();
  DWORD done = 0;
  if (::WriteFile(n.handle, n.out, n.outSize, &done, &n.write.ov)) {
    qCDebug(lcSerial, "wrote %lu of %zu bytes", static_cast<unsigned long>(done), size);
    return static_cast<long>(done);
  }
  if (::GetLastError() != ERROR_IO_PENDING) return -1;
  n.write.pending = true;
  qCDebug(lcSerial, "writing %lu of %zu bytes", static_cast<unsigned long>(n.outSize), size);
  return static_cast<long>(n.outSize);
}

SerialDevice::WaitResult SerialDevice::Wait(WaitFor what, SerialWaker* waker, int timeoutMs,
                                            std::string* error) const {
  Native& n = *native_;
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    HANDLE events[2];
    DWORD count = 0;
    if (what == WaitFor::Output) {
      if (!n.write.pending) return WaitResult::Ready;
      events[count++] = n.write.ov.hEvent;
    } else {
      if (what == WaitFor::Input) {
        if (n.held) return WaitResult::Ready;
        if (!n.read.pending) {
          const long queued = n.Queued(error);
          if (queued < 0) return WaitResult::Failed;
          if (queued > 0) return WaitResult::Ready;
          if (!n.StartRead(error)) return WaitResult::Failed;
          if (n.held) return WaitResult::Ready;
        }
      }
      // Waiting for a failure only: a read under way still reports one.
      if (n.read.pending) events[count++] = n.read.ov.hEvent;
    }
    const HANDLE wake = waker ? reinterpret_cast<HANDLE>(waker->Native()) : nullptr;
    if (wake) events[count++] = wake;
    DWORD bound = INFINITE;
    if (timeoutMs >= 0) {
      const ULONGLONG spent = ::GetTickCount64() - start;
      bound =
          spent >= static_cast<ULONGLONG>(timeoutMs) ? 0 : static_cast<DWORD>(timeoutMs - spent);
    }
    if (count == 0) return WaitResult::TimedOut;  // nothing that could end it
    const DWORD rc = ::WaitForMultipleObjects(count, events, FALSE, bound);
    if (rc == WAIT_TIMEOUT) return WaitResult::TimedOut;
    if (rc >= WAIT_OBJECT_0 + count) {
      if (error) *error = SystemText(::GetLastError());
      return WaitResult::Failed;
    }
    const HANDLE fired = events[rc - WAIT_OBJECT_0];
    if (fired == wake) return WaitResult::Woken;  // the auto-reset event is taken
    if (what == WaitFor::Output) {
      if (!n.FinishWrite()) {
        if (error) *error = SystemText(::GetLastError());
        return WaitResult::Failed;
      }
      return WaitResult::Ready;
    }
    if (!n.FinishRead(error)) return WaitResult::Failed;
    if (what == WaitFor::Input && n.held) return WaitResult::Ready;
    // A read that ended without a byte, or a byte while only failures are
    // watched: it stays held, and the wait goes on.
    if (what == WaitFor::Failure && n.held) {
      if (wake == nullptr) return WaitResult::TimedOut;
      const DWORD more = ::WaitForSingleObject(wake, bound);
      return more == WAIT_OBJECT_0 ? WaitResult::Woken : WaitResult::TimedOut;
    }
  }
}
