// What the window tests reach inside the window, in one place: the module
// core's memory image, transaction and loop counters, and the timers that
// drive the loops and the displays. When these move, only this file changes.
#pragma once

#include <QTimer>
#include <array>
#include <string>

#include "main/tform1.h"

inline std::string& ImageSlot(TForm1& form, int address) {
  return form.Core().EepromImage.at(static_cast<size_t>(address));
}
inline const std::array<std::string, 256>& Image(TForm1& form) { return form.Core().EepromImage; }
inline bool TransactionBusy(TForm1& form) { return form.Core().Transaction.Busy(); }
inline void AbandonTransaction(TForm1& form) { form.Core().Abandon(); }
inline int& MemAddressOf(TForm1& form) { return form.Core().MemAddress; }
inline int& MemCountOf(TForm1& form) { return form.Core().MemCount; }
inline int& RetryTicksOf(TForm1& form) { return form.Core().RetryTicks; }

inline QTimer* ReadAllTimer(TForm1& form) { return form.Timer1; }
inline QTimer* WatchdogTimer(TForm1& form) { return form.Timer2; }
inline QTimer* WriteJobTimer(TForm1& form) { return form.Timer3; }
inline QTimer* Port1FlushTimer(TForm1& form) { return form.Timer5; }
inline QTimer* BlindWriteTimer(TForm1& form) { return form.Timer6; }
inline QTimer* Port2FlushTimer(TForm1& form) { return form.Timer7; }
inline QTimer* LinkTestTimer(TForm1& form) { return form.Timer8; }
inline QTimer* DelayedAckTimer(TForm1& form) { return form.TS_CMD_Timer; }
