/*
 * Creates a Linux pseudo-terminal pair whose slave side stands in for the program's serial port,
 * and moves bytes through its master side. Open() makes the master non-blocking, puts the line in
 * raw mode through termios2 and keeps a slave descriptor open. HangUp() closes both descriptors
 * and marks them -1, and Reopen() does the same and then opens a fresh pair with a new slave path.
 * Write() works through partial and would-block writes, and Read() waits for the first byte and
 * then drains whatever is buffered.
 */
#include "pty.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

Pty::Pty() { Open(); }

bool Pty::Reopen() {
  HangUp();
  try {
    Open();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// c_ospeed holds the exact rate set, standard or not; 0 after a hang-up or a failed ioctl.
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
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    throw std::runtime_error("cannot name the pseudo-terminal");
  }
  slavePath_ = name;
  // On Linux the line discipline settings of the pair belong to the slave;
  // setting them through the master reaches it.
  struct termios2 tio;
  // If TCGETS2 fails the line keeps its default, non-raw settings.
  if (::ioctl(master_, TCGETS2, &tio) == 0) {
    // Raw, as cfmakeraw makes it.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB);
    tio.c_cflag |= CS8;
    // A read on the slave returns as soon as one byte is there, with no inter-byte timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::ioctl(master_, TCSETS2, &tio);
  }
  // If this open fails slaveKeeper_ stays -1 and SetDraining() has no effect.
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() { HangUp(); }

void Pty::SetDraining(bool drains) {
  if (slaveKeeper_ >= 0) ::ioctl(slaveKeeper_, TCXONC, drains ? TCOON : TCOOFF);
}

void Pty::HangUp() {
  if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
  if (master_ >= 0) ::close(master_);
  // Marking both -1 makes a second call, such as the destructor's after HangUp(), close nothing.
  slaveKeeper_ = master_ = -1;
}

void Pty::Write(const std::string& bytes) {
  size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      struct pollfd p = {master_, POLLOUT, 0};
      // The master is non-blocking, so a full line gives EAGAIN; after a second without room the
      // rest is dropped.
      if (::poll(&p, 1, 1000) == 0) break;  // nobody reads the other side
    } else {
      break;
    }
  }
}

std::string Pty::Read(int timeoutMs) {
  std::string out;
  if (master_ < 0) return out;
  struct pollfd p = {master_, POLLIN, 0};
  // A zero timeout takes only what is already buffered; a hang-up without data yields "".
  if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return out;
  char buf[4096];
  // Reads in 4096-byte chunks until the non-blocking read fails with EAGAIN or returns 0.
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
