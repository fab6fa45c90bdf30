// SPDX-License-Identifier: GPL-3.0-or-later
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "pty.h"

// The eventfd is made before Open runs, so Wake has a descriptor even while the line is hung up.
// Open throws std::runtime_error when no pseudo-terminal can be made.
Pty::Pty() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { Open(); }

// HangUp sets the master to -1, so a negative descriptor is the hung-up state.
bool Pty::IsHungUp() const { return master_ < 0; }

// Adding 1 to the eventfd counter makes it readable, which ends a WaitReadable on another thread.
// Interrupted writes are retried.
void Pty::Wake() {
  const uint64_t one = 1;
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Pty::ExactShortWaits() {
  // The default timer slack of 50 us on each wait would make a paced
  // module visibly slower.
  ::prctl(PR_SET_TIMERSLACK, 1UL);
}

// A null timeout waits without limit, and a negative one is clamped to zero. Example:
// 1'500'000'000 ns gives tv_sec 1 and tv_nsec 500'000'000.
bool Pty::WaitReadable(const std::chrono::nanoseconds* timeout) {
  struct timespec limit = {0, 0};
  if (timeout) {
    const auto ns = std::max<long long>(0, timeout->count());
    limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  }
  struct pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {master_, POLLIN, 0}};
  // While hung up only the eventfd is polled, so only a wake or the timeout ends the wait.
  const int count = master_ < 0 ? 1 : 2;
  const int rc = ::ppoll(fds, count, timeout ? &limit : nullptr, nullptr);
  // A timeout or an error, EINTR included, counts as not readable.
  if (rc <= 0) return false;
  // Reading the eventfd resets its counter, so several Wake calls before this become one wake-up.
  if (fds[0].revents & POLLIN) {
    uint64_t drained;
    while (::read(wakeFd_, &drained, sizeof drained) < 0 && errno == EINTR) {
    }
  }
  // A wake alone returns false; only data on the master returns true.
  return count == 2 && (fds[1].revents & POLLIN);
}

// The old pair is closed first, so the new one has a new slave path. A failing Open becomes false.
bool Pty::Reopen() {
  HangUp();
  try {
    Open();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// Returns 0 when hung up or when the query fails.
unsigned Pty::ProgramBaud() const {
  struct termios2 tio;
  if (master_ < 0 || ::ioctl(master_, TCGETS2, &tio) != 0) return 0;
  return tio.c_ospeed;
}

void Pty::Open() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    const std::string reason = std::strerror(errno);
    if (master_ >= 0) ::close(master_);
    throw std::runtime_error("cannot create a pseudo-terminal: " + reason);
  }
  // ptsname_r fails rather than truncating when the name does not fit.
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    throw std::runtime_error("cannot name the pseudo-terminal");
  }
  slavePath_ = name;
  // On Linux the line discipline settings of the pair belong to the slave;
  // setting them through the master reaches it.
  struct termios2 tio;
  // If the settings cannot be read, the line keeps its defaults.
  if (::ioctl(master_, TCGETS2, &tio) == 0) {
    // Raw, as cfmakeraw makes it.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB);
    tio.c_cflag |= CS8;
    // VMIN 1 and VTIME 0 make a read on the slave return as soon as one byte has arrived.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::ioctl(master_, TCSETS2, &tio);
  }
  // The kept slave descriptor gives SetDraining something to act on; when this open fails it stays
  // negative and SetDraining does nothing. The master is made non-blocking next, so Read and Write
  // see EAGAIN instead of blocking.
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
  HangUp();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Suspending output on the slave stops what the program writes from reaching the master, so the
// program's writes back up.
void Pty::SetDraining(bool drains) {
  if (slaveKeeper_ >= 0) ::ioctl(slaveKeeper_, TCXONC, drains ? TCOON : TCOOFF);
}

// Both descriptors are reset to -1, so a second call closes nothing.
void Pty::HangUp() {
  if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
  if (master_ >= 0) ::close(master_);
  slaveKeeper_ = master_ = -1;
}

// Partial writes continue from where they stopped. When the line is full it waits up to 1 s for
// room. After that timeout, or after any other error, the rest is dropped without notice.
void Pty::Write(const std::string& bytes) {
  size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      struct pollfd p = {master_, POLLOUT, 0};
      if (::poll(&p, 1, 1000) == 0) break;  // nobody reads the other side
    } else {
      break;
    }
  }
}

// With timeoutMs 0 it only checks for data. It then reads in 4096-byte chunks until a read returns
// 0 or fails with anything but EINTR, so one call can return more than 4096 bytes.
std::string Pty::Read(int timeoutMs) {
  std::string out;
  if (master_ < 0) return out;
  struct pollfd p = {master_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return out;
}
