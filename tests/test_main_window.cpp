// SPDX-License-Identifier: GPL-3.0-or-later
// The main window shell: caption, pages, timers, menu, start-up and shutdown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "app/eval_application.h"
#include "common/convert.h"
#include "freq/cc1000_calc.h"
#include "main/log_menu.h"
#include "main/log_view.h"
#include "main/qt_message_boxes.h"
#include "main/radio_group.h"
#include "main/status_display.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "main/tools/channel_plan_window.h"
#include "main/tools/find_module_dialog.h"
#include "main/tools/link_stats_window.h"
#include "pty.h"
#include "scripted_boxes.h"
#include "serial/serial_comms.h"
#include "serial/trs232_form.h"
#include "stored_module.h"
#include "ui_tform1.h"
#include "virtual_module.h"
#include "wait.h"
#include "window_environment.h"
#include "window_internals.h"

namespace {

template <typename T>
T* Find(QObject* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

class MainWindowTest : public ::testing::Test {
 protected:
  StoredModule setup_;
  ScriptedBoxes& boxes_ = setup_.env.boxes;
  TForm1 form_;
};

TEST_F(MainWindowTest, WindowAndApplication) {
  EXPECT_EQ(Form1, &form_);
  EXPECT_EQ(form_.windowTitle(), "DAXO Tavimo Evaluation Software V2.03");
  EXPECT_EQ(qApp->applicationDisplayName(), "DAXO Tavimo Evaluation Software V2.03");
  EXPECT_EQ(qApp->property("HelpFile").toString(), "C:\\Dev\\PC Software\\QX V2\\QX V2.chm");
  EXPECT_EQ(form_.property("HelpFile").toString(), "QX V2.chm");
  EXPECT_EQ(form_.property("HelpContext").toInt(), 1);
  EXPECT_EQ(form_.font().family(), "MS Sans Serif");
  EXPECT_EQ(form_.font().pointSize(), 8);
  // Fixed size: the client area below the menu is 684 x 528.
  EXPECT_EQ(form_.minimumSize(), form_.maximumSize());
  EXPECT_EQ(form_.width(), 684);
  EXPECT_EQ(form_.height() - form_.menuBar()->sizeHint().height(), 528);
  EXPECT_FALSE(form_.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form_.windowFlags() & Qt::WindowMinimizeButtonHint);
  auto* status = Find<QStatusBar>(&form_, "StatusBar1");
  EXPECT_EQ(form_.statusBar(), status);
}

TEST_F(MainWindowTest, PagesCaptionsOrderAndVisibility) {
  auto* pc1 = Find<QTabWidget>(&form_, "PageControl1");
  struct Page {
    const char* name;
    const char* caption;
    bool visible;
  };
  const Page top[] = {
      {"Settings", "Module Settings", true},
      {"TabSheet4", "PC Settings", false},
      {"TabSheet2", "Communication Mode", true},
      {"TabSheet1", "DAXO Settings", false},
      {"TabSheet3", "Custom Frequency Settings", false},
      {"TabSheet10", "In Progress", false},
  };
  ASSERT_EQ(pc1->count(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(top[i].name);
    EXPECT_EQ(pc1->widget(i)->objectName(), top[i].name);
    EXPECT_EQ(pc1->tabText(i), top[i].caption);
    EXPECT_EQ(pc1->isTabVisible(i), top[i].visible);
  }
  EXPECT_FALSE(Find<QWidget>(&form_, "TabSheet3")->isEnabled());
  EXPECT_EQ(pc1->currentWidget()->objectName(), "Settings");

  auto* pc2 = Find<QTabWidget>(&form_, "PageControl2");
  EXPECT_EQ(pc2->tabPosition(), QTabWidget::West);
  ASSERT_EQ(pc2->count(), 2);
  EXPECT_EQ(pc2->tabText(0), "Simple Settings");
  EXPECT_EQ(pc2->tabText(1), "Advanced Settings");
  EXPECT_EQ(pc2->currentWidget()->objectName(), "TabSheet5");

  auto* pc3 = Find<QTabWidget>(&form_, "PageControl3");
  ASSERT_EQ(pc3->count(), 3);
  EXPECT_EQ(pc3->tabText(0), "Frequency Tables");
  EXPECT_EQ(pc3->tabText(1), "Test Modes");
  EXPECT_EQ(pc3->tabText(2), "Advanced Configuration");
  EXPECT_EQ(pc3->currentWidget()->objectName(), "TabSheet9");
  EXPECT_TRUE(pc3->tabBar()->isHidden());

  // What the user can reach: two page buttons and two side tabs.
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  EXPECT_TRUE(pc1->tabBar()->isVisible());
  EXPECT_TRUE(pc2->tabBar()->isVisible());
  EXPECT_FALSE(pc3->tabBar()->isVisible());
  pc2->setCurrentIndex(1);
  EXPECT_TRUE(Find<QWidget>(&form_, "TabSheet9")->isVisible());
}

// No key and no wheel turn reaches a hidden page: from every page a user
// can see, every navigation key of the page controls and their tab bars,
// pressed again and again, only ever shows visible pages.
TEST_F(MainWindowTest, HiddenPagesStayOutOfReachOfKeysAndWheel) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  auto* pc1 = Find<QTabWidget>(&form_, "PageControl1");
  auto* pc2 = Find<QTabWidget>(&form_, "PageControl2");
  auto* pc3 = Find<QTabWidget>(&form_, "PageControl3");
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool onTabBar;
  };
  const Key keys[] = {
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, false},
      {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false},
      {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, false},
      {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, false},
      {"Right", Qt::Key_Right, Qt::NoModifier, true},
      {"Left", Qt::Key_Left, Qt::NoModifier, true},
      {"Down", Qt::Key_Down, Qt::NoModifier, true},
      {"Up", Qt::Key_Up, Qt::NoModifier, true},
      {"End", Qt::Key_End, Qt::NoModifier, true},
      {"Home", Qt::Key_Home, Qt::NoModifier, true},
  };
  auto allVisible = [&] {
    return pc1->isTabVisible(pc1->currentIndex()) && pc2->isTabVisible(pc2->currentIndex()) &&
           pc3->isTabVisible(pc3->currentIndex()) &&
           pc3->currentWidget()->objectName() == "TabSheet9";
  };
  std::set<std::string> reached;
  for (QTabWidget* pages : {pc1, pc2, pc3}) {
    for (const Key& k : keys) {
      for (int press = 0; press < 8; ++press) {
        SCOPED_TRACE(pages->objectName().toStdString() + " " + k.name);
        QWidget* target = k.onTabBar ? static_cast<QWidget*>(pages->tabBar()) : pages;
        QTest::keyClick(target, k.key, k.modifiers);
        ASSERT_TRUE(allVisible()) << pc1->tabText(pc1->currentIndex()).toStdString();
        reached.insert(pages->tabText(pages->currentIndex()).toStdString());
      }
    }
    for (int turn : {120, -120, 120, 120, -120, -120, -120}) {
      QWheelEvent wheel(QPointF(5, 5), pages->tabBar()->mapToGlobal(QPointF(5, 5)), QPoint(),
                        QPoint(0, turn), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(pages->tabBar(), &wheel);
      ASSERT_TRUE(allVisible()) << pages->objectName().toStdString() << " wheel";
    }
  }
  // The keys still move between the pages a user can see.
  EXPECT_EQ(reached,
            (std::set<std::string>{"Module Settings", "Communication Mode", "Simple Settings",
                                   "Advanced Settings", "Advanced Configuration"}));
}

// In the logs, the text after "SENT:\t\t" and after "RECEIVED:\t" starts in
// the same column, as the window draws them.
TEST_F(MainWindowTest, LogPrefixesLineUpTheirText) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  const std::string lines = "SENT:\t\tQX_CMD#C3\r\nRECEIVED:\tQX_CMD#C3\r\n";
  const size_t before[] = {7, 28};  // where "QX_CMD#C3" starts on each line
  LogView* log = form_.ui->Memo2;
  log->SetText(lines);
  EXPECT_EQ(log->PositionRect(before[0]).left(), log->PositionRect(before[1]).left());
  EXPECT_GT(log->PositionRect(before[0]).left(), log->PositionRect(0).left());

  TextMemo* memo = form_.ui->Memo1;
  memo->SetText(lines);
  auto columnOfLine = [&](int line) {
    QTextCursor cursor(memo->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 9);  // before "QX_CMD#C3"
    return memo->cursorRect(cursor).left();
  };
  EXPECT_EQ(columnOfLine(0), columnOfLine(1));
  EXPECT_GT(columnOfLine(0), 0);
}

// The keyboard reaches the File menu (Alt+F, F10) and walks the Simple
// Settings page from top to bottom.
TEST_F(MainWindowTest, KeyboardReachesTheMenuAndWalksThePageInOrder) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  auto* menu = Find<QMenu>(&form_, "File1");
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::NoModifier)},
        std::pair{Qt::Key_F, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
    QTest::keyClick(&form_, key, modifiers);
    EXPECT_TRUE(form_.menuBar()->activeAction() == menu->menuAction() || menu->isVisible());
    menu->close();
    form_.menuBar()->setActiveAction(nullptr);
  }

  QWidget* page = form_.ui->TabSheet5;
  auto unitOf = [page](QWidget* w) {
    QWidget* unit = w;
    for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
      if (qobject_cast<RadioGroup*>(p)) unit = p;
    }
    return unit;
  };
  // The page's controls in focus-chain order, each group once.
  std::vector<QWidget*> units;
  QWidget* w = page;
  for (int i = 0; i < 1000; ++i) {
    w = w->nextInFocusChain();
    if (w == page) break;
    if (!page->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || w->isHidden()) continue;
    QWidget* unit = unitOf(w);
    if (units.empty() || units.back() != unit) units.push_back(unit);
  }
  ASSERT_GE(units.size(), 3u);
  EXPECT_EQ(units[0]->objectName(), "FrequencyChooser");
  EXPECT_EQ(units[1]->objectName(), "ModuleChooserGroup");
  for (size_t i = 1; i < units.size(); ++i) {
    const QPoint a = units[i - 1]->mapTo(page, QPoint()), b = units[i]->mapTo(page, QPoint());
    EXPECT_TRUE(a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()))
        << units[i - 1]->objectName().toStdString() << " before "
        << units[i]->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, TimersIntervalsAndStates) {
  struct Timer {
    const char* name;
    int interval;
    bool active;
  };
  const Timer timers[] = {
      {"Timer1", 1, false}, {"Timer2", 50, false},       {"Timer3", 60, false},
      {"Timer5", 1, false}, {"TS_CMD_Timer", 60, false}, {"Timer6", 150, false},
      {"Timer7", 1, false}, {"Timer8", 1000, false},  // runs while the link test sends
  };
  for (const Timer& t : timers) {
    SCOPED_TRACE(t.name);
    auto* timer = Find<QTimer>(&form_, t.name);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), t.interval);
    EXPECT_EQ(timer->isActive(), t.active);
    EXPECT_EQ(timer->timerType(), t.interval <= 60 ? Qt::PreciseTimer : Qt::CoarseTimer);
  }
  EXPECT_EQ(form_.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size(), 8);
}

TEST_F(MainWindowTest, FileMenu) {
  auto* menu = Find<QMenu>(&form_, "File1");
  EXPECT_EQ(menu->title(), "File");
  // File comes first; the program's own menus follow it.
  ASSERT_FALSE(form_.menuBar()->actions().isEmpty());
  EXPECT_EQ(form_.menuBar()->actions().first(), menu->menuAction());
  struct Entry {
    const char* name;
    const char* caption;
    const char* shortcut;
    bool enabled;
  };
  const Entry entries[] = {
      {"LoadSetup1", "Load Setup", "", false},
      {"SaveSetup1", "Save Setup", "", false},
      {"ChangeRS232Settings1", "Change RS232 Settings", "Ctrl+R", true},
      {"N1", "", "", true},
      {"Exit1", "E&xit", "Ctrl+X", true},
  };
  // The window's fixed items, in their order; the program's own items may lie between them.
  QList<QAction*> actions;
  for (QAction* action : menu->actions()) {
    for (const Entry& entry : entries) {
      if (action->objectName() == entry.name) actions.append(action);
    }
  }
  ASSERT_EQ(actions.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(actions[i]->objectName(), entries[i].name);
    EXPECT_EQ(actions[i]->text(), entries[i].caption);
    EXPECT_EQ(actions[i]->shortcut(), QKeySequence(QString::fromLatin1(entries[i].shortcut)));
    EXPECT_EQ(actions[i]->isEnabled(), entries[i].enabled);
    EXPECT_EQ(actions[i]->isSeparator(), std::string(entries[i].name) == "N1");
  }
}

TEST_F(MainWindowTest, CtrlXEndsTheMessageLoop) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  bool timedOut = false;
  QTimer::singleShot(0, &form_, [&] { QTest::keyClick(&form_, Qt::Key_X, Qt::ControlModifier); });
  QTimer::singleShot(5000, qApp, [&] {  // a guard, never reached when Ctrl+X works
    timedOut = true;
    qApp->exit(1);
  });
  EXPECT_EQ(qApp->exec(), 0);
  EXPECT_FALSE(timedOut);
}

// Exit in the middle of a write job asks first: No keeps the job running,
// Yes stops it and ends the message loop.
TEST_F(MainWindowTest, ExitDuringAWriteJobAsksFirst) {
  struct Case {
    BoxResult answer;
    int exitCode;  // 1: the guard ended the loop, Exit did not
    bool jobRunsOn;
  };
  for (const Case& c : {Case{BoxResult::No, 1, true}, Case{BoxResult::Yes, 0, false}}) {
    SCOPED_TRACE(c.answer == BoxResult::Yes ? "Yes" : "No");
    form_.ui->Button36->click();  // "SET": 120 bytes, one every 60 ms
    ASSERT_TRUE(WriteJobTimer(form_)->isActive());
    boxes_.Answer(c.answer);
    const size_t before = boxes_.Shown().size();
    QTimer::singleShot(0, &form_, [&] { form_.Exit1Click(); });
    QTimer guard;  // ends the loop when Exit did not; gone with this case
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(1); });
    guard.start(300);
    EXPECT_EQ(qApp->exec(), c.exitCode);
    ASSERT_EQ(boxes_.Shown().size(), before + 1);
    EXPECT_EQ(boxes_.Shown().back().buttons, BoxButtons::YesNoDefaultNo);  // Enter keeps writing
    EXPECT_NE(boxes_.Shown().back().text.find(" of 120 bytes sent so far"), std::string::npos);
    EXPECT_EQ(WriteJobTimer(form_)->isActive(), c.jobRunsOn);
  }
  QTimer::singleShot(0, &form_, [&] { form_.Exit1Click(); });  // no job: exits at once
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(1); });
  guard.start(5000);
  const size_t boxes = boxes_.Shown().size();
  EXPECT_EQ(qApp->exec(), 0);
  EXPECT_EQ(boxes_.Shown().size(), boxes);
}

TEST_F(MainWindowTest, FormCreateOpensTheStoredPortAndBuildsTheCalculator) {
  ASSERT_NE(form_.Comms, nullptr);
  EXPECT_EQ(form_.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(form_.Comms->GetPort(), "COM1");
  EXPECT_EQ(form_.Comms->RegistryKey, "Software\\DAXO\\Eval\\RS232_1");
  EXPECT_EQ(form_.Comms->GetChunkSize(), 1);
  EXPECT_EQ(form_.Comms->GetReceiveHook(), &TForm1::RxHook);
  EXPECT_EQ(setup_.env.dialogs.shown, 0);
  EXPECT_EQ(form_.Comms2, nullptr);
  ASSERT_NE(form_.Calc, nullptr);
  EXPECT_EQ(form_.Calc->RxRefDiv, 0);
  EXPECT_EQ(MemCountOf(form_), 0);
  EXPECT_EQ(MemAddressOf(form_), 0);
  EXPECT_TRUE(ImageSlot(form_, 0).empty() && ImageSlot(form_, 255).empty());
  EXPECT_TRUE(boxes_.Shown().empty());
}

std::atomic<int> gHookCalls{0};
std::atomic<int> gHookCallsWithoutWindow{0};

void WindowCheckingHook(const char*, int) {
  ++gHookCalls;
  if (Form1 == nullptr) ++gHookCallsWithoutWindow;
}

TEST(MainWindowShutdown, NoHookRunsOnceTheWindowIsGone) {
  WindowEnvironment env;  // a first run, whose dialog is left with its close box
  Pty pty;
  auto form = std::make_unique<TForm1>();
  form->Comms->SetPort(pty.SlavePath());
  form->Comms->SetReceiveHook(&WindowCheckingHook);
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    while (writing) pty.Write("x");
  });
  ASSERT_TRUE(WaitFor([] { return gHookCalls > 20; }));
  form.reset();
  EXPECT_EQ(Form1, nullptr);
  const int calls = gHookCalls;
  writing = false;
  writer.join();
  EXPECT_EQ(gHookCalls, calls);
  EXPECT_EQ(gHookCallsWithoutWindow, 0);
}

// An object whose event handler fails the way a conversion does.
class Failing : public QObject {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) StrToInt("abc");
    return QObject::event(e);
  }
};

TEST(Application, ExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
  ScriptedBoxes boxes;
  Failing failing;
  QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
  QCoreApplication::sendPostedEvents(&failing, QEvent::User);
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "DAXO Tavimo Evaluation Software V2.03");
  EXPECT_EQ(shown[0].text, "'abc' is not a valid integer value");
  EXPECT_EQ(shown[0].icon, BoxIcon::Error);
  // The next event is handled as usual.
  bool ran = false;
  QTimer::singleShot(0, &failing, [&] { ran = true; });
  EXPECT_TRUE(WaitFor([&] { return ran; }));
}

// The question whose "Yes" loses work (stop writing and exit): Enter and
// Escape both answer "No" in the toolkit's box.
TEST(QtMessageBoxesTest, ASafeQuestionAnswersNoToEnterAndEscape) {
  QtMessageBoxes boxes;
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    QTimer press;  // presses the key once the box shows
    QObject::connect(&press, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      press.stop();
      QTest::keyClick(box, key);
    });
    press.start(5);
    EXPECT_EQ(boxes.Show(kApplicationTitle, "Stop writing and exit?", BoxIcon::Question,
                         BoxButtons::YesNoDefaultNo),
              BoxResult::No)
        << key;
  }
}

// The program's own menu items and the buttons of its own windows can be
// reached with Alt and a letter, one letter per menu; View opens with Alt+V.
TEST_F(MainWindowTest, OwnItemsAndButtonsHaveMnemonics) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  QMenu* view = Status(form_).View1;
  QTest::keyClick(&form_, Qt::Key_V, Qt::AltModifier);
  EXPECT_TRUE(form_.menuBar()->activeAction() == view->menuAction() || view->isVisible());
  view->close();
  form_.menuBar()->setActiveAction(nullptr);

  auto mnemonic = [](const QString& text) {
    const int at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
  };
  const std::set<QString> fixed = {"LoadSetup1", "SaveSetup1", "ChangeRS232Settings1", "N1"};
  for (QAction* menuAction : form_.menuBar()->actions()) {
    std::set<QChar> letters;
    for (QAction* action : menuAction->menu()->actions()) {
      if (action->isSeparator() || fixed.count(action->objectName())) continue;
      const QChar letter = mnemonic(action->text());
      EXPECT_FALSE(letter.isNull()) << action->text().toStdString();
      EXPECT_TRUE(letters.insert(letter).second) << action->text().toStdString();
    }
  }
  FindModuleDialog find({}, &form_);
  for (QWidget* window :
       std::initializer_list<QWidget*>{&LinkStatsView(form_), &ChannelPlanView(form_), &find}) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(window) || button->text().isEmpty()) continue;
      EXPECT_FALSE(mnemonic(button->text()).isNull())
          << window->objectName().toStdString() << ": " << button->text().toStdString();
    }
  }
}

// Assistive technology finds every control of the program's own windows by
// a name, and the two logs by theirs.
TEST_F(MainWindowTest, OwnWindowsNameTheirControlsForAssistiveTechnology) {
  FindModuleDialog find({}, &form_);
  LogActions(form_).FindInLog1->trigger();
  std::vector<QWidget*> windows = {&LinkStatsView(form_), &ChannelPlanView(form_), &find,
                                   LogActions(form_).Find};
  for (QWidget* window : windows) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
      if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(window)) continue;
      auto* area = qobject_cast<QAbstractScrollArea*>(control->parentWidget());
      if (area && area->viewport() == control) continue;  // read as its scroll area
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
      ASSERT_TRUE(accessible);
      EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
          << window->objectName().toStdString() << ": " << control->objectName().toStdString()
          << " (" << control->metaObject()->className() << ")";
    }
  }
  for (QWidget* log : std::initializer_list<QWidget*>{form_.ui->Memo2, form_.ui->RichEdit1}) {
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(log)->text(QAccessible::Name).isEmpty())
        << log->objectName().toStdString();
  }
}

// Ctrl+Tab and Ctrl+PageDown go forward through every page a user can
// reach, from wherever the focus is, and wrap at the end; Ctrl+Shift+Tab
// and Ctrl+PageUp go back. The keys go to the control that has the focus,
// as a user's do.
TEST_F(MainWindowTest, PageKeysGoThroughEveryVisiblePageFromAnywhere) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  Ui::TForm1& ui = *form_.ui;
  auto showing = [&] {
    std::string page = ui.PageControl1->tabText(ui.PageControl1->currentIndex()).toStdString();
    if (ui.PageControl1->currentWidget() == ui.Settings)
      page += "/" + ui.PageControl2->tabText(ui.PageControl2->currentIndex()).toStdString();
    return page;
  };
  const std::vector<std::string> pages = {
      "Module Settings/Simple Settings", "Module Settings/Advanced Settings", "Communication Mode"};
  // A control on each page to start from, and how to show its page.
  struct Start {
    QWidget* control;
    std::function<void()> show;
  };
  const Start starts[] = {
      {ui.Edit15,
       [&] {
         ui.PageControl1->setCurrentWidget(ui.Settings);
         ui.PageControl2->setCurrentWidget(ui.TabSheet5);
       }},
      {ui.ListBox1,
       [&] {
         ui.PageControl1->setCurrentWidget(ui.Settings);
         ui.PageControl2->setCurrentWidget(ui.TabSheet6);
       }},
      {ui.Edit20, [&] { ui.PageControl1->setCurrentWidget(ui.TabSheet2); }},
  };
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int step;
  } const keys[] = {
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
      {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 1},
      {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
      {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, -1},
  };
  for (const Key& k : keys) {
    for (size_t from = 0; from < pages.size(); ++from) {
      SCOPED_TRACE(std::string(k.name) + " from " + pages[from]);
      starts[from].show();
      starts[from].control->setFocus();
      ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == starts[from].control; }));
      ASSERT_EQ(showing(), pages[from]);
      for (int press = 1; press <= 4; ++press) {  // once round and one more
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->window(), &form_);
        QTest::keyClick(focus, k.key, k.modifiers);
        const int n = static_cast<int>(pages.size());
        EXPECT_EQ(
            showing(),
            pages[static_cast<size_t>(((static_cast<int>(from) + k.step * press) % n + n) % n)])
            << "press " << press;
      }
    }
  }
}

// Alt and a letter means one control in each of the program's windows: no
// two captions that show at the same time share a mnemonic. On the main
// window that is each page a user can reach, with the menu bar and the tabs.
TEST_F(MainWindowTest, NoTwoControlsOfAWindowShareAMnemonic) {
  auto mnemonic = [](const QString& text) {
    for (int at = 0; at + 1 < text.size(); ++at) {
      if (text.at(at) != QLatin1Char('&')) continue;
      if (text.at(at + 1) == QLatin1Char('&')) {
        ++at;  // "&&" is an ampersand
        continue;
      }
      return text.at(at + 1).toLower();
    }
    return QChar();
  };
  // Every caption of `window` that shows now and takes Alt and a letter.
  auto captions = [](QWidget* window) {
    std::vector<QString> texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(window)) continue;
      if (auto* button = qobject_cast<QAbstractButton*>(w)) texts.push_back(button->text());
      if (auto* group = qobject_cast<QGroupBox*>(w)) texts.push_back(group->title());
      if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
        texts.push_back(label->text());
      if (auto* bar = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < bar->count(); ++i)
          if (bar->isTabVisible(i)) texts.push_back(bar->tabText(i));
      if (auto* menus = qobject_cast<QMenuBar*>(w))
        for (QAction* menu : menus->actions()) texts.push_back(menu->text());
    }
    return texts;
  };
  int checked = 0;
  auto check = [&](QWidget* window, const std::string& where) {
    std::map<QChar, QString> taken;
    for (const QString& text : captions(window)) {
      const QChar letter = mnemonic(text);
      if (letter.isNull()) continue;
      ++checked;
      const auto [before, fresh] = taken.emplace(letter, text);
      EXPECT_TRUE(fresh) << where << ": \"" << text.toStdString() << "\" and \""
                         << before->second.toStdString() << "\" share Alt+"
                         << QString(letter).toStdString();
    }
  };
  Ui::TForm1& ui = *form_.ui;
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  for (QWidget* page : {ui.TabSheet5, ui.TabSheet6}) {
    ui.PageControl1->setCurrentWidget(ui.Settings);
    ui.PageControl2->setCurrentWidget(page);
    check(&form_, "main window, " + page->objectName().toStdString());
  }
  ui.PageControl1->setCurrentWidget(ui.TabSheet2);
  check(&form_, "main window, Communication Mode");

  FindModuleDialog find({}, &form_);
  LogActions(form_).FindInLog1->trigger();
  TRS232Form settings(&form_, form_.Comms.get());
  for (QWidget* window :
       std::initializer_list<QWidget*>{&LinkStatsView(form_), &ChannelPlanView(form_), &find,
                                       LogActions(form_).Find, &settings}) {
    check(window, window->objectName().toStdString());
  }
  EXPECT_GT(checked, 15);  // the windows' own captions were looked at
}

}  // namespace
