// TForm1: the main window. It owns what the pages share (the ports, the
// memory image and the job counters) and its eight timers; each page's
// handlers live in a source file of their own.
//
// Code that is not a member of the window (receive hooks, transactions)
// reaches it through the global Form1, which is set from the start of the
// window's construction until its destruction.
#pragma once

#include <QMainWindow>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/link_stats.h"
#include "core/module_core.h"
#include "core/ticker.h"
#include "core/traffic_record.h"
#include "freq/frequency_sets.h"
#include "main/port_watch.h"
#include "main/received_text.h"
#include "main/window_reports.h"
#include "memory/channel_plan.h"
#include "protocol/qx_cmd.h"

class CC1000_Calc;
class ChannelPlanWindow;
class LinkStatsWindow;
class LogMenu;
class ModuleProgrammer;
class QAction;
class QComboBox;
class QTimer;
class QX_TaskList;
class SerialComms;
class StatusDisplay;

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
  WindowReports reports_{*this};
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

  // Received text of port 1 and port 2 not yet shown (RxText, RxPrefix and
  // RxTicks of each), shared with the receive threads.
  ReceivedText Rx1;
  ReceivedText Rx2;

  // The command transaction in flight (CurrentCmd) and its echo buffer,
  // shared with the transaction hook on the receive thread.
  TransactionState& Transaction = core_.Transaction;

  // The module core behind the window's memory and command handlers.
  ModuleCore& Core() { return core_; }

  // Sends one module command the way the selected module type needs.
  void SendCommand(const std::string& command);

  // The receive hooks of Comms and Comms2. RxHook is also the one entry for
  // finished log lines ("SENT:\t\t…"), from any thread; see received_text.h.
  static void RxHook(const char* data, int length);
  static void RxHook2(const char* data, int length);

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

  // Communication Mode page and the hidden port controls.
  void Edit20Change();
  void BitBtn6Click();  // "Send Text"
  void Timer8Timer();
  void CheckBox4Click();
  void RichEdit1Change();
  void Button28Click();  // "Clear RX Window"
  void Button41Click();  // "Clear ECHO Window"
  void Button42Click();  // "Reset Count"
  void CheckBox2Click();
  void RadioGroup3Click();
  void RadioGroup4Click();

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
  void ChangeRS232Settings1Click();
  void Exit1Click();

  // The optional status line (View, "Show Status").
  StatusDisplay& Status() { return *status_; }

  // The program's own tools beside the window's pages: the traffic record
  // (File, "Record Traffic..."), the activity log's menu and the link
  // test's statistics (View, "Link Test Statistics...").
  QAction* RecordTraffic1 = nullptr;
  QAction* FindModule1 = nullptr;
  QAction* ReconnectAutomatically1 = nullptr;
  void FindModule1Click();
  void ReconnectAutomatically1Click();
  QAction* LinkTestStatistics1 = nullptr;
  QAction* ChannelPlan1 = nullptr;
  void ChannelPlan1Click();
  ChannelPlanWindow& ChannelPlanView();
  QAction* SaveModuleProfile1 = nullptr;
  QAction* ApplyModuleProfile1 = nullptr;
  void SaveModuleProfile1Click();
  void ApplyModuleProfile1Click();
  void RecordTraffic1Click();
  void LinkTestStatistics1Click();
  // Starts recording to `path`; says why not in a box. True when it records.
  bool StartRecording(const std::string& path);
  TrafficRecord& Record() { return record_; }
  LinkStats& LinkTest() { return linkStats_; }
  LogMenu& LogActions() { return *logMenu_; }
  LinkStatsWindow& LinkStatsView();
  // The caption of the button whose handler runs now (or ran last), without
  // its "&": what a job's status names.
  QString ActionCaption() const { return actionCaption_; }

  // The caption of the page showing in PageControl1 (and PageControl2).
  QString ActivePageCaption() const;
  QString ActiveSettingsPageCaption() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RunOnMainThread(std::function<void()> work);
  // What both receive hooks do: collect a byte, or queue a finished line.
  void Receive(ReceivedText& rx, QTimer* countdown, void (TForm1::*flush)(), const char* data,
               int length);
  // What both countdown timers do: flush once the gap is over, or wait out its rest.
  void CountDown(ReceivedText& rx, QTimer* countdown, void (TForm1::*flush)());
  static void ShowFastAck(bool checked);
  void SetUpSimpleSettingsPage();
  void SetUpKeyboard();
  std::string Slot(int address);
  void PutSlots(int first, const std::vector<std::string>& texts);
  void SetUpCommunicationPage();
  void SetUpAdvancedPage();
  void FillCustomBaudList();
  void StartProgress(int maximum);
  ChannelFrequencies ChannelBoxFrequencies();
  void SetUpRegisterTools();
  void SetUpEngineeringPage();
  void StartDirectTransaction(const std::string& command);
  std::array<QComboBox*, 10> TransmitChoiceBoxes() const;
  void SetChannelEntry(int channel);
  void StartCustomPageProgress();
  void FlushPort1();
  void FlushPort2();
  void ShowPort1Entry(const LogEntry& entry);
  void ShowPort2Entry(const LogEntry& entry);
  void ConnectHandlers();
  void SetUpWindow();
  void SetUpPages();
  void CreateTimers();
  QTimer* CreateTimer(const char* name, int intervalMs, bool enabled);
  void FormCreate();
  void SetUpStatus();
  void SetUpTools();
  void SetUpPortTools();
  void SetUpProfiles();
  void SetUpChannelPlan();
  bool ReadChannelTable(channel_plan::Table* table, std::string* why);
  // False, after saying why, when no profile may be read or written now.
  bool ProfileMayStart(const char* title, ModuleType moduleType);
  // Runs `work` with a programmer on the window's core and a progress window.
  void RunProgrammer(const char* title, const std::function<void(ModuleProgrammer&)>& work);
  void UsePort(const std::string& name, const std::string& baud, const std::string& bits,
               const std::string& stop, const std::string& flow);
  void MainLineLost(const std::string& port, const std::string& reason);
  void ReconnectTick();
  std::string MainLineSettings();
  void RecordingStopped(const std::string& why);
  void NoteLinkTestText(const std::string& text);
  void LinkTestReceived(const std::string& bytes, std::chrono::steady_clock::time_point at);

  TrafficRecord record_;  // before the watches that write to it
  LinkStats linkStats_;
  StatusDisplay* status_ = nullptr;  // a child of the window
  LogMenu* logMenu_ = nullptr;
  LinkStatsWindow* linkStatsWindow_ = nullptr;      // built when first shown
  ChannelPlanWindow* channelPlanWindow_ = nullptr;  // built when first shown
  QTimer* recordFlush_ = nullptr;  // the record reaches its file at least once a second
  // The taps on Comms and Comms2; they outlive the ports (see the destructor).
  std::unique_ptr<PortWatch> mainWatch_;
  std::unique_ptr<PortWatch> secondWatch_;
  QString actionCaption_;
  QTimer* reconnectTimer_ = nullptr;  // looks for the lost device to come back
  struct LostPort {
    std::string name, target, baud, bits, stop, flow;
    std::string reason;                           // the system's words for the loss
    std::chrono::steady_clock::time_point since;  // when it went
    bool told = false;                            // the box that it has not come back was shown
  } lostPort_;
};

extern TForm1* Form1;
