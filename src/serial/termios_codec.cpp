// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/termios_codec.h"

#include <asm/termbits.h>  // termios2; must not meet <termios.h> in this file

namespace {

// Pairs a classic Bxxx code with the rate in bits per second it stands for.
struct StandardRate {
  unsigned code;
  uint32_t rate;
};

// Rates with a classic code are set with it (every driver knows them); any
// other rate goes through BOTHER.
constexpr StandardRate kStandardRates[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

// A code in the table gives its rate; BOTHER or an unlisted code falls back to c_ospeed, the
// explicitly set rate.
uint32_t RateOf(const struct termios2& tio) {
  const unsigned code = tio.c_cflag & CBAUD;
  if (code == BOTHER) return tio.c_ospeed;
  for (const auto& r : kStandardRates) {
    if (r.code == code) return r.rate;
  }
  return tio.c_ospeed;
}

void SetRate(struct termios2& tio, uint32_t rate) {
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));  // the input rate follows the output rate
  unsigned code = BOTHER;
  for (const auto& r : kStandardRates) {
    // Each rate occurs once in the table, so at most one entry matches; e.g. 19200 gives B19200,
    // while 250000 stays BOTHER.
    if (r.rate == rate) code = r.code;
  }
  tio.c_cflag |= code;
  // Both speed fields carry the rate even with a classic code, and they are what the kernel reads
  // under BOTHER.
  tio.c_ispeed = rate;
  tio.c_ospeed = rate;
}

}  // namespace

void EncodeTermios(const LineSettings& s, struct termios2& tio) {
  SetRate(tio, s.BaudRate);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr unsigned kSizes[] = {CS5, CS6, CS7, CS8};
  // A ByteSize outside 5..8 is taken as 8; the index subtracts 5, so 7 selects CS7.
  tio.c_cflag |= kSizes[(s.ByteSize < 5 || s.ByteSize > 8 ? 8 : s.ByteSize) - 5];
  // Parity 0 is none, 1 odd, 2 even, 3 mark, 4 space: PARENB for all but 0, PARODD for 1 and 3,
  // CMSPAR for 3 and above.
  if (s.Parity != 0) tio.c_cflag |= PARENB;
  if (s.Parity == 1 || s.Parity == 3) tio.c_cflag |= PARODD;
  if (s.Parity >= 3) tio.c_cflag |= CMSPAR;
  if (s.StopBits != 0) tio.c_cflag |= CSTOPB;  // with 5 data bits the UART makes it 1.5
  if (s.fOutxCtsFlow || s.fRtsControl == 2) tio.c_cflag |= CRTSCTS;
  tio.c_cc[VSTART] = s.XonChar;
  tio.c_cc[VSTOP] = s.XoffChar;
}

void DecodeTermios(const struct termios2& tio, uint8_t rtsControl, LineSettings& s) {
  s.BaudRate = RateOf(tio);
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      s.ByteSize = 5;
      break;
    case CS6:
      s.ByteSize = 6;
      break;
    case CS7:
      s.ByteSize = 7;
      break;
    default:
      s.ByteSize = 8;
      break;
  }
  if (!(tio.c_cflag & PARENB)) {
    s.Parity = 0;
  } else if (tio.c_cflag & CMSPAR) {
    s.Parity = (tio.c_cflag & PARODD) ? 3 : 4;
  } else {
    s.Parity = (tio.c_cflag & PARODD) ? 1 : 2;
  }
  if (!(tio.c_cflag & CSTOPB)) {
    s.StopBits = 0;
  } else {
    // With CSTOPB set, the stop bits read back as 1 for 5 data bits (the 1.5 case) and as 2
    // otherwise.
    s.StopBits = s.ByteSize == 5 ? 1 : 2;
  }
  s.XonChar = tio.c_cc[VSTART];
  s.XoffChar = tio.c_cc[VSTOP];
  const bool ctsrts = (tio.c_cflag & CRTSCTS) != 0;
  s.fOutxCtsFlow = ctsrts;
  if (ctsrts) {
    // E.g. a requested 0 with CRTSCTS set reads as 2; a requested 2 after CRTSCTS was cleared
    // reads as 0.
    s.fRtsControl = rtsControl == 1 || rtsControl == 3 ? rtsControl : 2;
  } else {
    s.fRtsControl = rtsControl == 2 ? 0 : rtsControl;
  }
}
