// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests reach inside the window, in one place: the module
// core's memory image, transaction and loop counters, the timers that
// drive the loops and the displays, and the program's own tools. When these
// move, only this file changes.
#pragma once

#include <QTimer>
#include <array>
#include <string>

#include "core/link_stats.h"
#include "core/traffic_record.h"
#include "main/log_menu.h"
#include "main/status_display.h"
#include "main/tform1.h"
#include "main/tools/channel_plan_item.h"
#include "main/tools/hex_view_item.h"
#include "main/tools/link_test_tool.h"
#include "main/tools/port_tools.h"
#include "main/tools/profile_items.h"
#include "main/tools/programmer_run.h"
#include "main/tools/traffic_record_item.h"
#include "main/tools/window_tools.h"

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

// The program's own tools (src/main/tools/) and their menu items.
inline StatusDisplay& Status(TForm1& form) { return *form.Tools().status; }
inline TrafficRecord& Record(TForm1& form) { return form.Tools().record->Record(); }
inline bool StartRecording(TForm1& form, const std::string& path) {
  return form.Tools().record->Start(path);
}
inline LogMenu& LogActions(TForm1& form) { return *form.Tools().logMenu; }
inline LinkStats& LinkTest(TForm1& form) { return form.Tools().linkTest->Account(); }
inline LinkStatsWindow& LinkStatsView(TForm1& form) { return form.Tools().linkTest->Window(); }
inline ChannelPlanWindow& ChannelPlanView(TForm1& form) {
  return form.Tools().channelPlan->Window();
}
inline QAction* RecordTraffic1(TForm1& form) { return form.Tools().record->Item(); }
inline QAction* LinkTestStatistics1(TForm1& form) { return form.Tools().linkTest->Item(); }
inline QAction* FindModule1(TForm1& form) { return form.Tools().ports->FindModuleItem(); }
inline QAction* ReconnectAutomatically1(TForm1& form) {
  return form.Tools().ports->ReconnectItem();
}
inline QAction* SaveModuleProfile1(TForm1& form) { return form.Tools().profiles->SaveItem(); }
inline QAction* ApplyModuleProfile1(TForm1& form) { return form.Tools().profiles->ApplyItem(); }
inline QAction* ChannelPlan1(TForm1& form) { return form.Tools().channelPlan->Item(); }
inline QAction* ReceivedAsHex1(TForm1& form) { return form.Tools().hexView->Item(); }
inline QCheckBox* HexEscapesBox(TForm1& form) { return form.Tools().hexView->EscapesBox(); }
// A profile is saved or applied, or the channel plan read, and its outcome
// not yet said: these run on while the window goes on.
inline bool ProgrammerRunning(TForm1& form) { return form.Tools().programmer->Running(); }
