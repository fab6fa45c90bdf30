// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_trace.h"

// Defines the serial layer's logging category; info messages and above pass by default.
Q_LOGGING_CATEGORY(lcSerial, "daxo.serial", QtInfoMsg)
