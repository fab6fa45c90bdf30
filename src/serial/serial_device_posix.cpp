// SPDX-License-Identifier: GPL-3.0-or-later
// Linux realisation of SerialDevice on termios2, so that any rate (14400,
// 28800, 56000 …) can be set and read back exactly through BOTHER; the
// record mapping itself is in termios_codec.cpp.
#include <asm/termbits.h>  // termios2; must not meet <termios.h> in this file
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "serial/serial_device.h"
#include "serial/serial_trace.h"
#include "serial/serial_waker.h"
#include "serial/termios_codec.h"

struct SerialDevice::Native {
  int fd = -1;
  struct termios2 original;  // found at open, restored at close
  // Linux has no record field for how RTS is driven; the last value asked for
  // is kept here and reconciled with CRTSCTS when the record is read.
  uint8_t rtsControl = 0;
};

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

OpenFault FaultOf(int err) {
  switch (err) {
    case EBUSY:
      return OpenFault::Busy;
    case EACCES:
    case EPERM:
    case EROFS:
      return OpenFault::NoPermission;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return OpenFault::NoDevice;
    case ENOTTY:
    case EINVAL:
    case EISDIR:
      return OpenFault::NotSerial;
    default:
      return OpenFault::Other;
  }
}

int IoctlRetry(int fd, unsigned long request, void* arg) {
  int rc;
  do {
    rc = ::ioctl(fd, request, arg);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

}  // namespace

SerialWaker::SerialWaker() : native_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (native_ < 0) throw std::runtime_error("cannot create a wake-up event for a serial port");
}

SerialWaker::~SerialWaker() { ::close(static_cast<int>(native_)); }

void SerialWaker::Wake() {
  const uint64_t one = 1;
  ssize_t rc;
  do {
    rc = ::write(static_cast<int>(native_), &one, sizeof one);
  } while (rc < 0 && errno == EINTR);
}

void SerialWaker::Drain() {
  uint64_t count;
  ssize_t rc;
  do {
    rc = ::read(static_cast<int>(native_), &count, sizeof count);
  } while (rc < 0 && errno == EINTR);
}

SerialDevice::SerialDevice(std::unique_ptr<Native> native, std::string path)
    : native_(std::move(native)), path_(std::move(path)) {}

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path, std::string* error,
                                                 OpenFault* fault) {
  auto fail = [&](int err) -> std::unique_ptr<SerialDevice> {
    if (error) *error = ErrnoText(err);
    if (fault) *fault = FaultOf(err);
    qCDebug(lcSerial, "open %s failed: %s", path.c_str(), ErrnoText(err).c_str());
    return nullptr;
  };
  if (path.empty()) return fail(ENOENT);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(errno);
  // The lock makes a second open fail also inside this process and for
  // root, who is not held back by TIOCEXCL.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return fail(err);
  }
  auto native = std::make_unique<Native>();
  native->fd = fd;
  if (IoctlRetry(fd, TCGETS2, &native->original) != 0) {  // not a terminal
    const int err = errno;
    ::close(fd);
    return fail(err);
  }
  // TIOCEXCL keeps other users' opens out while we hold the port; it is
  // cleared again before the close (the destructor), because the flag stays
  // with the tty as long as anyone else still holds it open.
  IoctlRetry(fd, TIOCEXCL, nullptr);

  struct termios2 raw = native->original;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IUCLC | IMAXBEL);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CREAD | CLOCAL;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  IoctlRetry(fd, TCSETS2, &raw);

  native->rtsControl = (raw.c_cflag & CRTSCTS) ? 2 : 0;
  std::unique_ptr<SerialDevice> device(new SerialDevice(std::move(native), path));
  qCDebug(lcSerial, "opened %s as fd %d", path.c_str(), fd);
  return device;
}

bool SerialDevice::Probe(const std::string& path) { return ProbeFault(path) == OpenFault::None; }

OpenFault SerialDevice::ProbeFault(const std::string& path) {
  if (path.empty()) return OpenFault::NoDevice;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FaultOf(errno);
  struct termios2 tio;
  OpenFault fault = OpenFault::None;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    fault = errno == EWOULDBLOCK ? OpenFault::Busy : FaultOf(errno);
  else if (IoctlRetry(fd, TCGETS2, &tio) != 0)
    fault = FaultOf(errno);
  ::close(fd);
  return fault;
}

SerialDevice::~SerialDevice() {
  IoctlRetry(native_->fd, TCSETS2, &native_->original);
  // Left set, the flag would outlive us on a tty someone else keeps open (a
  // pseudo-terminal's other side, a getty) and refuse every later open by an
  // ordinary user with "Device or resource busy". The flock held until the
  // close keeps our use exclusive, also against root.
  IoctlRetry(native_->fd, TIOCNXCL, nullptr);
  ::close(native_->fd);
  qCDebug(lcSerial, "closed %s", path_.c_str());
}

void SerialDevice::SetTimeouts(const CommTimeouts& timeouts) { timeouts_ = timeouts; }

bool SerialDevice::GetLineSettings(LineSettings& settings) const {
  struct termios2 tio;
  if (IoctlRetry(native_->fd, TCGETS2, &tio) != 0) return false;
  DecodeTermios(tio, native_->rtsControl, settings);
  return true;
}

bool SerialDevice::SetLineSettings(const LineSettings& settings) {
  if (!IsAcceptableLineSettings(settings)) {
    qCDebug(lcSerial, "line setting refused (%u baud, %u bits, stop code %u)", settings.BaudRate,
            settings.ByteSize, settings.StopBits);
    return false;
  }
  struct termios2 tio;
  if (IoctlRetry(native_->fd, TCGETS2, &tio) != 0) return false;
  EncodeTermios(settings, tio);
  if (IoctlRetry(native_->fd, TCSETS2, &tio) != 0) return false;
  native_->rtsControl = settings.fRtsControl;
  if (settings.fRtsControl == 0 || settings.fRtsControl == 1) {
    // Devices without modem lines (a pseudo-terminal) refuse this; that is fine.
    int rts = TIOCM_RTS;
    IoctlRetry(native_->fd, settings.fRtsControl == 1 ? TIOCMBIS : TIOCMBIC, &rts);
  }
  return true;
}

int SerialDevice::InputQueueCount() const {
  int count = 0;
  if (IoctlRetry(native_->fd, FIONREAD, &count) != 0) return 0;
  return count;
}

bool SerialDevice::DiscardInput() const {
  int rc;
  do {
    rc = ::ioctl(native_->fd, TCFLSH, TCIFLUSH);  // the argument is the queue, not a pointer
  } while (rc < 0 && errno == EINTR);
  return rc == 0;
}

long SerialDevice::Read(void* buffer, size_t size, std::string* error) const {
  for (;;) {
    const ssize_t n = ::read(native_->fd, buffer, size);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // End of file on a terminal means the other side hung up.
    if (error) *error = ErrnoText(n == 0 ? EIO : errno);
    return -1;
  }
}

long SerialDevice::WriteSome(const void* data, size_t size) const {
  for (;;) {
    const ssize_t n = ::write(native_->fd, data, size);
    if (n >= 0) {
      qCDebug(lcSerial, "wrote %zd of %zu bytes", n, size);
      return n;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

SerialDevice::WaitResult SerialDevice::Wait(WaitFor what, SerialWaker* waker, int timeoutMs,
                                            std::string* error) const {
  const short events = what == WaitFor::Input ? POLLIN : what == WaitFor::Output ? POLLOUT : 0;
  struct pollfd p[2] = {{native_->fd, events, 0},
                        {waker ? static_cast<int>(waker->Native()) : -1, POLLIN, 0}};
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int left = -1;
    if (timeoutMs >= 0) {
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      left = ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
    }
    const int rc = ::poll(p, 2, left);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) {
      if (error) *error = ErrnoText(errno);
      return WaitResult::Failed;
    }
    if (p[0].revents & events) return WaitResult::Ready;
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      if (error) *error = ErrnoText(EIO);  // what a read of a hung-up terminal says
      return WaitResult::Failed;
    }
    if (p[1].revents & POLLIN) {
      waker->Drain();
      return WaitResult::Woken;
    }
    return WaitResult::TimedOut;
  }
}
