// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tform1.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <functional>
#include <type_traits>

#include "common/message_boxes.h"
#include "core/rhythms.h"
#include "freq/cc1000_calc.h"
#include "main/log_view.h"
#include "main/quiet_list_fonts.h"
#include "main/radio_group.h"
#include "main/text_memo.h"
#include "main/tform1_pages.h"
#include "main/tools/traffic_record_item.h"
#include "main/tools/window_tools.h"
#include "main/visible_tabs_only.h"
#include "main/write_job_question.h"
#include "protocol/qx_tasklist.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"

// Receive hooks and transactions reach the window through this pointer. It is non-null only
// between the start of the constructor and the end of the destructor.
TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent, const std::string& recordPath)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()) {
  // Set before anything else, so that any hook which runs during construction can already find the
  // window.
  Form1 = this;
  Transaction.ServeUnboundPorts({&TForm1::LogLine, &TForm1::ShowFastAck, nullptr});
  {
    // The guard lives only in this block, so it covers setupUi and nothing after it.
    const QuietListFonts quiet;  // the lists build their drop-downs when first needed
    ui->setupUi(this);
  }
  // Order matters: the pages exist before the handlers are connected, and the timers exist before
  // ConnectHandlers connects to them.
  SetUpWindow(*this, *ui);
  SetUpPages(*ui, this);
  SetUpSimpleSettingsPage(*ui);
  SetUpCommunicationPage(*ui);
  SetUpAdvancedPage(*ui);
  SetUpRegisterTools(*ui);
  SetUpEngineeringPage(*ui);
  SetUpKeyboard(*this, *ui);
  CreateTimers();
  ConnectHandlers();
  SetUpTools();
  // Recording starts before FormCreate opens the stored port, so the port's first traffic is
  // recorded.
  if (!recordPath.empty()) tools_->record->Start(recordPath);  // before the port opens
  FormCreate();
}

// Comms2 is reset before Comms. Form1 is cleared last, once no receive thread can call through it.
TForm1::~TForm1() {
  // The transaction ends first (it puts the port's hook back), then the
  // ports: their receive threads end here, so no hook runs once the window
  // is gone. The module core, destroyed after this, reports nothing more.
  core_.Abandon();
  Comms2.reset();
  Comms.reset();
  Transactions = nullptr;
  Form1 = nullptr;
}

void SetUpWindow(QMainWindow& window, Ui::TForm1& ui) {
  window.setProperty("HelpFile", QStringLiteral("QX V2.chm"));
  window.setProperty("HelpContext", 1);
  window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
  // The client area is 684 x 528 below the menu bar, status bar included.
  window.setFixedSize(684, 528 + ui.MainMenu1->sizeHint().height());
  // The window is centred on the primary screen's available area. Without a primary screen it
  // stays where it was placed.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window.rect();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

void SetUpPages(Ui::TForm1& ui, QObject* tabSheet3Watcher) {
  // Pages that nothing in the program shows keep their tabs hidden.
  for (QWidget* page : {ui.TabSheet4, ui.TabSheet1, ui.TabSheet3, ui.TabSheet10}) {
    ui.PageControl1->setTabVisible(ui.PageControl1->indexOf(page), false);
  }
  // TabSheet3 stays disabled as well as hidden, so no input reaches its controls.
  ui.TabSheet3->setEnabled(false);
  // The filter object is the window, so TForm1::eventFilter sees TabSheet3's Show events.
  ui.TabSheet3->installEventFilter(tabSheet3Watcher);  // TabSheet3Show
  ui.PageControl1->setCurrentWidget(ui.Settings);
  ui.PageControl2->setCurrentWidget(ui.TabSheet5);
  // "Advanced Settings" shows the Advanced Configuration content without tabs.
  ui.PageControl3->tabBar()->hide();
  ui.PageControl3->setCurrentWidget(ui.TabSheet9);
  // Hidden pages stay out of reach of the keyboard and the mouse wheel.
  for (QTabWidget* pages : {ui.PageControl1, ui.PageControl2, ui.PageControl3}) {
    VisibleTabsOnly::Install(pages);
  }
  // Ctrl+Tab and Ctrl+PageDown go through all of them, from anywhere.
  PageWalk::Install(*ui.PageControl1->window(), ui.PageControl1);

  // Only the Text role of a copy of the widget's palette changes; the other roles stay as
  // inherited.
  auto color = [](QWidget* widget, QColor text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
  };
  color(ui.Memo2, Qt::blue);
  color(ui.RichEdit1, QColor(0, 0, 128));  // navy
  color(ui.RichEdit2, QColor(0, 0, 128));
  ui.RichEdit2->hide();  // shown in echo mode only
}

void TForm1::ConnectHandlers() {
  // The separator goes just above Exit1 in the File menu.
  QAction* separator = ui->File1->insertSeparator(ui->Exit1);
  separator->setObjectName(QStringLiteral("N1"));
  // Each handler is guarded: an error it raises is shown, and the program goes on.
  auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    using Sender = std::remove_pointer_t<decltype(sender)>;
    connect(sender, signal, this, [this, sender, handler] {
      if constexpr (std::is_base_of_v<QAbstractButton, Sender> ||
                    std::is_base_of_v<QAction, Sender>) {
        // The caption is stored before the handler runs, with mnemonic marks removed. For example,
        // "&Send Text" becomes "Send Text".
        actionCaption_ = sender->text().remove(QLatin1Char('&'));
      } else {
        actionCaption_.clear();  // a timer or a text box: no caption to name a job by
      }
      Guarded([this, handler] { (this->*handler)(); });
    });
  };
  on(ui->Exit1, &QAction::triggered, &TForm1::Exit1Click);
  on(ui->ChangeRS232Settings1, &QAction::triggered, &TForm1::ChangeRS232Settings1Click);
  on(Timer2, &QTimer::timeout, &TForm1::Timer2Timer);
  on(TS_CMD_Timer, &QTimer::timeout, &TForm1::TS_CMD_TimerTimer);
  on(Timer8, &QTimer::timeout, &TForm1::Timer8Timer);
  // This connection is made after the one above it, so on each timeout it runs after Timer8Timer.
  // From then on the timer keeps the 1000 ms rhythm, whatever first interval it was armed with.
  connect(Timer8, &QTimer::timeout, this, [this] {
    if (Timer8->interval() != 1000) Timer8->setInterval(1000);  // after the first, shorter wait
  });
  // ArmLinkTestTimer is connected directly, not through on(), so it neither changes actionCaption_
  // nor runs under Guarded.
  connect(ui->CheckBox5, &QCheckBox::toggled, this, &TForm1::ArmLinkTestTimer);
  connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TForm1::ArmLinkTestTimer);
  on(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
  on(Timer3, &QTimer::timeout, &TForm1::Timer3Timer);
  on(Timer6, &QTimer::timeout, &TForm1::Timer6Timer);
  on(Timer5, &QTimer::timeout, &TForm1::Timer5Timer);
  on(Timer7, &QTimer::timeout, &TForm1::Timer7Timer);
  on(ui->Memo2, &LogView::Changed, &TForm1::Memo2Change);
  on(ui->Memo2, &LogView::DoubleClicked, &TForm1::Memo2DblClick);

  on(ui->UART_UPDATE_Button3, &QPushButton::clicked, &TForm1::UART_UPDATE_Button3Click);
  on(ui->Button30, &QPushButton::clicked, &TForm1::Button30Click);
  on(ui->CheckBox1, &QCheckBox::toggled, &TForm1::CheckBox1Click);
  on(ui->Button27, &QPushButton::clicked, &TForm1::Button27Click);
  on(ui->OtherSettingsUpdateButton, &QPushButton::clicked, &TForm1::OtherSettingsUpdateButtonClick);
  on(ui->TestModeUpdateButton, &QPushButton::clicked, &TForm1::TestModeUpdateButtonClick);
  on(ui->Button3, &QPushButton::clicked, &TForm1::Button3Click);

  on(ui->Edit20, &QLineEdit::textChanged, &TForm1::Edit20Change);
  on(ui->BitBtn6, &QPushButton::clicked, &TForm1::BitBtn6Click);
  on(ui->CheckBox4, &QCheckBox::toggled, &TForm1::CheckBox4Click);
  on(ui->RichEdit1, &LogView::Changed, &TForm1::RichEdit1Change);
  on(ui->Button28, &QPushButton::clicked, &TForm1::Button28Click);
  on(ui->Button41, &QPushButton::clicked, &TForm1::Button41Click);
  on(ui->Button42, &QPushButton::clicked, &TForm1::Button42Click);
  on(ui->CheckBox2, &QCheckBox::toggled, &TForm1::CheckBox2Click);
  on(ui->RadioGroup3, &RadioGroup::Clicked, &TForm1::RadioGroup3Click);
  on(ui->RadioGroup4, &RadioGroup::Clicked, &TForm1::RadioGroup4Click);

  on(ui->Button5, &QPushButton::clicked, &TForm1::Button5Click);
  on(ui->Button6, &QPushButton::clicked, &TForm1::Button6Click);
  on(ui->Button9, &QPushButton::clicked, &TForm1::Button9Click);
  on(ui->Button7, &QPushButton::clicked, &TForm1::Button7Click);
  on(ui->Button1, &QPushButton::clicked, &TForm1::Button1Click);
  on(ui->Memo1, &TextMemo::DoubleClicked, &TForm1::Memo1DblClick);
  on(ui->Button8, &QPushButton::clicked, &TForm1::Button8Click);
  on(ui->Button10, &QPushButton::clicked, &TForm1::Button10Click);

  on(ui->Button12, &QPushButton::clicked, &TForm1::Button12Click);
  on(ui->Button38, &QPushButton::clicked, &TForm1::Button38Click);
  on(ui->Edit21, &QLineEdit::textChanged, &TForm1::Edit21Change);
  on(ui->Button36, &QPushButton::clicked, &TForm1::Button36Click);
  on(ui->Button37, &QPushButton::clicked, &TForm1::Button37Click);
  on(ui->BitBtn4, &QPushButton::clicked, &TForm1::BitBtn4Click);
  on(ui->UpdateTRS, &QPushButton::clicked, &TForm1::UpdateTRSClick);
  on(ui->UpdateTS, &QPushButton::clicked, &TForm1::UpdateTSClick);

  on(ui->BitBtn1, &QPushButton::clicked, &TForm1::BitBtn1Click);
  on(ui->Button4, &QPushButton::clicked, &TForm1::Button4Click);
  on(ui->Button14, &QPushButton::clicked, &TForm1::Button14Click);
  // Button13 and Button15 share handlers with Button11 and Button12, and differ only by their own
  // captions.
  on(ui->Button13, &QPushButton::clicked, &TForm1::Button11Click);  // "Set Back Compatable"
  on(ui->Button15, &QPushButton::clicked, &TForm1::Button12Click);  // "Set Optimised"

  const std::pair<QPushButton*, void (TForm1::*)()> setChannel[] = {
      {ui->Button17, &TForm1::Button17Click}, {ui->Button18, &TForm1::Button18Click},
      {ui->Button19, &TForm1::Button19Click}, {ui->Button20, &TForm1::Button20Click},
      {ui->Button21, &TForm1::Button21Click}, {ui->Button22, &TForm1::Button22Click},
      {ui->Button23, &TForm1::Button23Click}, {ui->Button24, &TForm1::Button24Click},
      {ui->Button25, &TForm1::Button25Click}, {ui->Button26, &TForm1::Button26Click}};
  // Each channel button gets its own handler from the table, through the same guarded wrapper.
  for (const auto& [button, handler] : setChannel) on(button, &QPushButton::clicked, handler);
  on(ui->SetKestrin, &QPushButton::clicked, &TForm1::SetKestrinClick);

  on(ui->Button11, &QPushButton::clicked, &TForm1::Button11Click);
  on(ui->Button29, &QPushButton::clicked, &TForm1::Button29Click);
  on(ui->Button34, &QPushButton::clicked, &TForm1::Button34Click);
  on(ui->Button35, &QPushButton::clicked, &TForm1::Button35Click);
  on(ui->Button40, &QPushButton::clicked, &TForm1::Button40Click);
  on(ui->Button2, &QPushButton::clicked, &TForm1::Button2Click);
  on(ui->BitBtn2, &QPushButton::clicked, &TForm1::BitBtn2Click);
  on(ui->Button32, &QPushButton::clicked, &TForm1::Button32Click);
  on(ui->Button33, &QPushButton::clicked, &TForm1::Button33Click);
  on(ui->Button16, &QPushButton::clicked, &TForm1::Button16Click);
  // activated fires only on a choice made by the user, not when the index is set by code.
  on(ui->CustomerSettingList, &QComboBox::activated, &TForm1::CustomerSettingListChange);
  on(ui->BitBtn7, &QPushButton::clicked, &TForm1::BitBtn7Click);
}

// Only TabSheet3's Show event is handled here, each time the page shows. Every event still goes on
// to the base class.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->TabSheet3 && event->type() == QEvent::Show)
    Guarded([this] { TabSheet3Show(); });
  return QMainWindow::eventFilter(watched, event);
}

namespace {

// Intervals up to 60 ms get a precise timer and longer ones a coarse timer. For example, the 1 ms
// timers are precise and Timer8's 1000 ms is coarse. A timer starts only when `enabled` is true.
QTimer* CreateTimer(QObject* owner, const char* name, int intervalMs, bool enabled) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(intervalMs);
  timer->setTimerType(intervalMs <= 60 ? Qt::PreciseTimer : Qt::CoarseTimer);
  if (enabled) timer->start();
  return timer;
}

}  // namespace

// Every timer is created stopped. Binding gives the core's tickers their timers; Timer5, Timer7
// and Timer8 have no ticker and are run by the window itself.
void TForm1::CreateTimers() {
  Timer1 = CreateTimer(this, "Timer1", 1, false);
  Timer2 = CreateTimer(this, "Timer2", rhythm::kWatchdogMs, false);
  Timer3 = CreateTimer(this, "Timer3", rhythm::kWriteJobMs, false);
  Timer5 = CreateTimer(this, "Timer5", 1, false);
  TS_CMD_Timer = CreateTimer(this, "TS_CMD_Timer", rhythm::kDelayedAckMs, false);
  Timer6 = CreateTimer(this, "Timer6", rhythm::kBlindWriteMs, false);
  Timer7 = CreateTimer(this, "Timer7", 1, false);
  Timer8 = CreateTimer(this, "Timer8", 1000, false);  // armed by ArmLinkTestTimer
  timer1Ticker_.Bind(Timer1);
  timer2Ticker_.Bind(Timer2);
  timer3Ticker_.Bind(Timer3);
  timer6Ticker_.Bind(Timer6);
  tsCmdTicker_.Bind(TS_CMD_Timer);
}

// The stored port is opened before the calculator, the choosers and the task list are set up.
void TForm1::FormCreate() {
  OpenStoredPort();
  Calc = std::make_unique<CC1000_Calc>();
  // MemCount refers into the module core, so this sets the core's counter.
  MemCount = 0;
  // The choosers of the Simple Settings page.
  ui->ModuleChooserGroup->setItemIndex(2);     // "TRS"
  ui->FrequencyChooser->setItemIndex(0);       // "QXL"
  ui->UARTComboBox1->setCurrentIndex(4);       // "QX_CMD#U4   (19200)"
  ui->POWERComboBox1->setCurrentIndex(9);      // "QX_CMD#P9"
  ui->FREQComboBox1->setCurrentIndex(7);       // "QX_CMD#C7  (Channel 7)"
  ui->OTHERComboBox1->setCurrentIndex(0);      // "QX_CMD#H1 (Handshaking ON)"
  ui->TESTMODESComboBox1->setCurrentIndex(0);  // "QX_CMD#T0 (High Side Carrier ON)"
  TaskList = std::make_unique<QX_TaskList>();
  FillCustomBaudList(*ui);
}

// Quits only when WriteJobMayStop allows it; otherwise the window stays open and the job goes on.
void TForm1::Exit1Click() {
  if (!WriteJobMayStop(core_, kApplicationTitle)) return;
  QCoreApplication::quit();
}
