// SPDX-License-Identifier: GPL-3.0-or-later
// A receive hook: a plain function called on a port's receive thread once
// per chunk. `data` holds `count` received bytes followed by one zero byte;
// it is valid only during the call. A hook gets received bytes only: the
// program's own log lines go their own way (a transaction's LogLine).
#pragma once

using ReceiveHook = void (*)(const char* data, int count);
