// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1: the main window. It owns what the pages share (the ports, the
// memory image and the job counters) and its eight timers; each page's
// handlers live in a source file of their own (tform1_<page>.cpp).
//
// Two kinds of members:
// - The window's fixed names, kept as they are: the class, its form (ui,
//   with every control's name), Comms, Comms2, Calc, TaskList, the timers
//   (Timer1 ... Timer8, TS_CMD_Timer), MemAddress, EepromImage, MemCount,
//   RetryTicks, SendCommand, the memory loops' StartReadAll,
//   StartWriteJob and StartBlindWriteJob, FormCreate, and every handler
//   (ButtonNNClick, TimerNTimer, ...Change, ...DblClick, TabSheet3Show).
// - Ours, in the house style, below "Ours": the module core, the received
//   text (Rx1, Rx2) and transaction they refer into, the receive hooks'
//   plumbing, the pages' shared helpers, and the program's own tools, which
//   live in src/main/tools/ and see the window only through a ToolContext.
//
// Code that is not a member of the window (receive hooks, transactions)
// reaches it through the global Form1, which is set from the start of the
// window's construction until its destruction.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/module_core.h"
#include "core/ticker.h"
#include "main/received_text.h"
#include "main/window_reports.h"
#include "protocol/qx_cmd.h"

class CC1000_Calc;
class QTimer;
class QX_TaskList;
class SerialComms;
struct WindowTools;

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = "DAXO Tavimo Evaluation Software V2.03";

  // `recordPath`, when given, records the traffic from the start (--record).
  explicit TForm1(QWidget* parent = nullptr, const std::string& recordPath = std::string());
  ~TForm1() override;

  std::unique_ptr<Ui::TForm1> ui;

  // Shared state of the pages.
  std::unique_ptr<SerialComms> Comms;   // the main port
  std::unique_ptr<SerialComms> Comms2;  // the hidden second port, while open

 private:
  // The conversation with the module (commands, watchdog, memory image and
  // loops) lives in the module core; the window drives it with its timers
  // and shows its reports. Declared before the names below, which refer
  // into it.
  QTimerTicker timer1Ticker_{nullptr};
  QTimerTicker timer2Ticker_{nullptr};
  QTimerTicker timer3Ticker_{nullptr};
  QTimerTicker timer6Ticker_{nullptr};
  QTimerTicker tsCmdTicker_{nullptr};
  WindowReports reports_;  // shown in the window once SetUpTools has made its tools
  ModuleCore core_{{&timer2Ticker_, &tsCmdTicker_, &timer1Ticker_, &timer3Ticker_, &timer6Ticker_},
                   reports_,
                   [this] { return Comms.get(); }};

 public:
  int& MemAddress = core_.MemAddress;  // next address of the running memory job
  // The module's memory, as hex texts ("3F"). A slot that a read's reply fills
  // is guarded by Transaction.Lock while the read runs.
  std::array<std::string, 256>& EepromImage = core_.EepromImage;
  std::unique_ptr<CC1000_Calc> Calc;      // the frequency-register calculator
  int& MemCount = core_.MemCount;         // bytes of the running write job not yet sent
  int& RetryTicks = core_.RetryTicks;     // ticks spent waiting for a transaction
  std::unique_ptr<QX_TaskList> TaskList;  // commands queued by the customer presets

  QTimer* Timer1;        // bulk memory read loop
  QTimer* Timer2;        // transaction time-out
  QTimer* Timer3;        // bulk memory write job
  QTimer* Timer5;        // shows port-1 text
  QTimer* TS_CMD_Timer;  // delayed "ACK" for a transmit-only module
  QTimer* Timer6;        // bulk memory write job for a transmit-only module
  QTimer* Timer7;        // shows port-2 text
  QTimer* Timer8;        // sends the link-test text once per second

  // Ours: received text of port 1 and port 2 not yet shown (RxText, RxPrefix and
  // RxTicks of each), shared with the receive threads.
  ReceivedText Rx1;
  ReceivedText Rx2;

  // Ours: the command transaction in flight (CurrentCmd) and its echo buffer,
  // shared with the transaction hook on the receive thread.
  TransactionState& Transaction = core_.Transaction;

  // Sends one module command the way the selected module type needs.
  void SendCommand(const std::string& command);

  // Ours: the receive hooks of Comms and Comms2 (received bytes only), and
  // the one entry for the program's own finished log lines ("SENT:\t\t…"),
  // from any thread; see received_text.h.
  static void RxHook(const char* data, int length);
  static void RxHook2(const char* data, int length);
  static void LogLine(const char* data, int length);

  // Command transaction and transmit-only procedure.
  void Timer2Timer();
  void TS_CMD_TimerTimer();

  // Simple Settings page.
  void UART_UPDATE_Button3Click();  // "Update"
  void Button30Click();             // "Update"
  void CheckBox1Click();
  void Button27Click();                   // "Update"
  void OtherSettingsUpdateButtonClick();  // "Update"
  void TestModeUpdateButtonClick();       // "Update"
  void Button3Click();                    // "Send Command"

  // Communication Mode page.
  void Edit20Change();
  void BitBtn6Click();  // "Send Text"
  void Timer8Timer();
  void CheckBox4Click();
  void RichEdit1Change();
  void Button28Click();  // "Clear RX Window"
  void Button41Click();  // "Clear ECHO Window"
  void Button42Click();  // "Reset Count"

  // The ports (tform1_ports.cpp): "Open 2nd Comm", the "PC Settings" page and
  // the menu's port choice.
  void CheckBox2Click();
  void RadioGroup3Click();
  void RadioGroup4Click();
  void ChangeRS232Settings1Click();

  // Module memory: the loops and the controls of the "DAXO Settings" page.
  void StartReadAll(int intervalMs);
  void StartWriteJob(int first, int count);
  void StartBlindWriteJob(int first, int count);
  void Timer1Timer();
  void Timer3Timer();
  void Timer6Timer();
  void Button5Click();  // "Read EEPROM"
  void Button6Click();  // "Write EEPROM"
  void Button9Click();  // "Read All E2"
  void Button7Click();  // "Get CC Regs"
  void Button1Click();  // "Write All E2"
  void Memo1DblClick();
  void Button8Click();   // "Send QX_CMD"
  void Button10Click();  // "Send Text"

  // Advanced Configuration page.
  void Button12Click();  // "Set"
  void Button38Click();  // "Set Custom Baud"
  void Edit21Change();
  void Button36Click();  // "SET"
  void Button37Click();  // "Calibrate"

  // The hidden "Frequency Tables" sub-page.
  void BitBtn4Click();    // "Update RX Current"
  void UpdateTRSClick();  // "Update TRS"
  void UpdateTSClick();   // "Update TS"

  // The hidden "DAXO Settings" page: register tools.
  void BitBtn1Click();   // "Set Frequency"
  void Button4Click();   // "Load New Settings"
  void Button14Click();  // "Button14"

  // The hidden "Custom Frequency Settings" page.
  void TabSheet3Show();
  void Button17Click();    // "Set CH0"
  void Button18Click();    // "Set CH1"
  void Button19Click();    // "Set CH2"
  void Button20Click();    // "Set CH3"
  void Button21Click();    // "Set CH4"
  void Button22Click();    // "Set CH5"
  void Button23Click();    // "Set CH6"
  void Button24Click();    // "Set CH7"
  void Button25Click();    // "Set CH8"
  void Button26Click();    // "Set CH9"
  void SetKestrinClick();  // "Set Kestrin Settings"

  // The hidden "In Progress" page.
  void Button11Click();  // "Change Channels"
  void Button29Click();  // "Fast Ack On"
  void Button34Click();  // "Reset Frequency"
  void Button35Click();  // "Sensitivity Test"
  void Button40Click();  // "Sensitivity Mode"
  void Button2Click();   // "Set as RS"
  void BitBtn2Click();   // "Read Module Settings"
  void Button32Click();  // "Set BW"
  void Button33Click();  // "Button33"
  void Button16Click();  // "Set C & M"
  void CustomerSettingListChange();
  void BitBtn7Click();  // "Set"

  void Timer5Timer();
  void Timer7Timer();
  void Memo2Change();
  void Memo2DblClick();
  void Exit1Click();

  // ---- Ours ----
  // The module core behind the window's memory and command handlers.
  ModuleCore& Core() { return core_; }
  // The program's own tools beside the pages (src/main/tools/).
  WindowTools& Tools() { return *tools_; }
  // Whether `page`, one of PageControl1's pages, is the one showing.
  bool Showing(const QWidget* page) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RunOnMainThread(std::function<void()> work);
  // What both receive hooks do: collect the bytes and start the countdown.
  void Receive(ReceivedText& rx, QTimer* countdown, void (TForm1::*flush)(), const char* data,
               int length);
  // What both countdown timers do: flush once the gap is over, or wait out its rest.
  void CountDown(ReceivedText& rx, QTimer* countdown, void (TForm1::*flush)());
  // Shows each finished entry on the page that is showing.
  void FlushPort1();
  void FlushPort2();
  // Runs Timer8 only while a tick can send, on the link test's rhythm.
  void ArmLinkTestTimer();
  static void ShowFastAck(bool checked);
  void SetChannelEntry(int channel);
  void ConnectHandlers();
  void CreateTimers();
  void FormCreate();
  void SetUpTools();
  // The ports (tform1_ports.cpp). MakeMainPort makes the main port, with its
  // tap, settings key, chunk size and hook: empty, or opened on `name`
  // (which throws when it cannot be opened). MainPort is the main port,
  // made empty first when there is none. OpenStoredPort opens the stored
  // port at the start, or asks for one, and says in the log when none is open.
  void MakeMainPort(const std::string& name = std::string());
  SerialComms& MainPort();
  void OpenStoredPort();
  // A first line in the activity log when the start opened no port: which,
  // why, and where to choose one.
  void SayWhenNoPortIsOpen();

  std::unique_ptr<WindowTools> tools_;
  QString actionCaption_;
};

extern TForm1* Form1;
