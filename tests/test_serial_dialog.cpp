// SPDX-License-Identifier: GPL-3.0-or-later
// The serial settings dialog and the stored port settings, driven as a user
// would through scripted dialogs, against virtual modules on real ptys.
#include <gtest/gtest.h>
#include <termios.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "main/tform1.h"
#include "serial/serial_comms.h"
#include "serial/serial_device.h"
#include "serial/trs232_form.h"
#include "virtual_module.h"
#include "window_environment.h"

namespace {

// Follows "Unable to Access <name>" in every port error box.
const char* const kComErrorTail =
    "\rThe Port is either missing or already in use.\nPlease correct and try again.";

// Widgets are found by object name; findChild gives nullptr for an unknown name, and the tests
// then dereference it.
QComboBox* List(QDialog& d, const char* name) { return d.findChild<QComboBox*>(name); }
QPushButton* Button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }

QStringList Items(QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

// Selects an item by its text. ASSERT_GE here returns only from Choose, so the calling test goes
// on with the selection unchanged.
void Choose(QDialog& d, const char* list, const char* text) {
  QComboBox* combo = List(d, list);
  const int index = combo->findText(QString::fromLatin1(text));
  ASSERT_GE(index, 0) << list << " has no " << text;
  combo->setCurrentIndex(index);
}

// Each test starts with COM1 registered to a virtual module's pty; dialogs are answered by
// callbacks queued with env_.dialogs.Then.
class SerialDialogTest : public ::testing::Test {
 protected:
  WindowEnvironment env_;
  VirtualModule com1_;
  void SetUp() override { env_.Register("COM1", com1_.PortPath()); }
};

TEST_F(SerialDialogTest, FirstRunStoresDefaultsAndAsksBeforeTheWindowShows) {
  bool windowVisible = true;
  env_.dialogs.Then([&](QDialog& d) {
    // The callback runs while TForm1 is being constructed, so this records whether the main window
    // is already visible when the dialog asks.
    windowVisible = Form1->isVisible();
    EXPECT_EQ(d.windowTitle(), "RS232 Settings");
    EXPECT_EQ(env_.Stored("Com"), "COM1");  // the defaults are already stored
    EXPECT_EQ(env_.Stored("Done"), "1");
    EXPECT_EQ(Items(List(d, "ComboBox1")), QStringList{"COM1"});
    EXPECT_EQ(List(d, "ComboBox1")->currentText(), "COM1");
    EXPECT_EQ(List(d, "ComboBox2")->currentText(), "19200");
    EXPECT_EQ(List(d, "ComboBox3")->currentText(), "8");
    EXPECT_EQ(List(d, "ComboBox4")->currentText(), "1");
    EXPECT_EQ(List(d, "ComboBox5")->currentText(), "NONE");
    Button(d, "Button1")->click();
  });
  TForm1 form;
  EXPECT_FALSE(windowVisible);
  // shown counts the dialogs that appeared, and leftOpen counts those still open when their
  // callback returned.
  EXPECT_EQ(env_.dialogs.shown, 1);
  EXPECT_EQ(env_.dialogs.leftOpen, 0);
  ASSERT_EQ(form.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(form.Comms->DevicePath(), env_.PortEntry("COM1"));
  for (const auto& [name, value] : {std::pair{"Com", "COM1"},
                                    {"Baud", "19200"},
                                    {"Bits", "8"},
                                    {"Stop", "1"},
                                    {"Flow", "NONE"},
                                    {"Done", "1"}}) {
    EXPECT_EQ(env_.Stored(name), value) << name;
  }
  EXPECT_TRUE(env_.boxes.Shown().empty());
}

TEST_F(SerialDialogTest, FirstRunCancelOpensNothingAndTheNextStartUsesTheDefaults) {
  env_.dialogs.Then([](QDialog& d) { Button(d, "Button2")->click(); });
  {
    TForm1 form;
    EXPECT_EQ(form.Comms->State(), SerialComms::PortState::None);
    // With no port, writes return 0 and no box is shown.
    EXPECT_EQ(form.Comms->WriteText("lost"), 0);               // lost without a message
    // The receive hook is set even without an open port, so a later open delivers received data.
    EXPECT_EQ(form.Comms->GetReceiveHook(), &TForm1::RxHook);  // kept for a later open
  }
  TForm1 again;
  // shown stays at 1: the first run stored "Done", so the second start opens the stored defaults
  // without asking.
  EXPECT_EQ(env_.dialogs.shown, 1);
  EXPECT_EQ(again.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(again.Comms->GetPort(), "COM1");
  EXPECT_TRUE(env_.boxes.Shown().empty());
}

TEST_F(SerialDialogTest, MissingStoredPortThenAnotherMissingPort) {
  VirtualModule com2;
  env_.Register("COM2", com2.PortPath());
  env_.Store("COM7");  // gone since the last run
  env_.dialogs.Then([&](QDialog& d) {
    ASSERT_EQ(env_.boxes.Shown().size(), 1u);  // one box before the dialog
    EXPECT_EQ(env_.boxes.Shown()[0].text, std::string("Unable to Access COM7") + kComErrorTail);
    // The failed name comes first, then the ports found, in text order.
    EXPECT_EQ(Items(List(d, "ComboBox1")), (QStringList{"COM1", "COM2", "COM7"}));
    Choose(d, "ComboBox1", "COM2");
    // Removing COM2 before OK makes the open fail, so the port and then the dialog each show the
    // same error box.
    env_.Unregister("COM2");  // unplugged while the dialog is open
    Button(d, "Button1")->click();
    const auto shown = env_.boxes.Shown();
    ASSERT_EQ(shown.size(), 3u);  // from the port, then from the dialog
    EXPECT_EQ(shown[1].text, std::string("Unable to Access COM2") + kComErrorTail);
    EXPECT_EQ(shown[2].text, shown[1].text);
    EXPECT_EQ(shown[2].caption, "Com Error");
    EXPECT_TRUE(d.isVisible());  // the dialog stays
    // After a failed OK, Cancel stays disabled, so the dialog can only be left with a port that
    // opens or through the close box.
    EXPECT_FALSE(Button(d, "Button2")->isEnabled());
    Button(d, "Button2")->click();  // disabled: nothing happens
    EXPECT_TRUE(d.isVisible());
    Choose(d, "ComboBox1", "COM1");
    Button(d, "Button1")->click();
    EXPECT_FALSE(d.isVisible());
  });
  TForm1 form;
  EXPECT_EQ(env_.dialogs.leftOpen, 0);
  EXPECT_EQ(form.Comms->GetPort(), "COM1");
  EXPECT_EQ(form.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(env_.Stored("Com"), "COM1");
}

// With no device behind the stored name, OK fails and leaves the dialog open; only the close box
// ends it, and the port stays failed.
TEST_F(SerialDialogTest, WithoutAnyWorkingPortTheCloseBoxLeavesThePortUnopened) {
  env_.Unregister("COM1");
  env_.Store("COM1");
  env_.dialogs.Then([&](QDialog& d) {
    EXPECT_TRUE(Items(List(d, "ComboBox1")) == QStringList{"COM1"});
    Button(d, "Button1")->click();
    EXPECT_TRUE(d.isVisible());
    d.close();  // the window's close box still works
    EXPECT_FALSE(d.isVisible());
  });
  TForm1 form;
  EXPECT_EQ(env_.dialogs.leftOpen, 0);
  EXPECT_TRUE(form.Comms->IsFailed());
  EXPECT_EQ(form.Comms->WriteText("QX_CMD#C3"), 0);
  // One at start-up; OK tried the port again: one from the port, one from the dialog.
  EXPECT_EQ(env_.boxes.Shown().size(), 3u);
}

// A port that failed once opens under its own name as soon as it is there:
// at start-up (the module plugged in while the dialog shows) and from the
// menu later.
TEST_F(SerialDialogTest, FailedPortOpensUnderItsNameOnceItIsThere) {
  env_.Unregister("COM1");
  env_.Store("COM1");
  env_.dialogs.Then([&](QDialog& d) {
    // The device appears while the dialog is open, so OK opens it under the stored name.
    env_.Register("COM1", com1_.PortPath());  // plugged in
    Button(d, "Button1")->click();
    EXPECT_FALSE(d.isVisible());
  });
  TForm1 form;
  EXPECT_EQ(form.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(form.Comms->GetPort(), "COM1");

  VirtualModule com2;
  env_.Register("COM2", com2.PortPath());
  env_.dialogs.Then([&](QDialog& d) {
    Choose(d, "ComboBox1", "COM2");
    env_.Unregister("COM2");
    Button(d, "Button1")->click();  // fails
    EXPECT_TRUE(d.isVisible());
    env_.Register("COM2", com2.PortPath());
    Button(d, "Button1")->click();  // the same name, now there
    EXPECT_FALSE(d.isVisible());
  });
  // The menu handler shows the dialog again for the running form; a failed OK followed by a
  // successful one with the same name must end with COM2 open and stored.
  form.ChangeRS232Settings1Click();
  EXPECT_EQ(form.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(form.Comms->GetPort(), "COM2");
  EXPECT_EQ(env_.Stored("Com"), "COM2");
  EXPECT_EQ(env_.dialogs.leftOpen, 0);
}

TEST_F(SerialDialogTest, PortListWithAHeldPort) {
  VirtualModule com3, com10, com2;
  env_.Register("COM3", com3.PortPath());
  env_.Register("COM10", com10.PortPath());
  env_.Register("COM2", com2.PortPath());
  env_.Store("COM3");
  TForm1 form;
  ASSERT_EQ(form.Comms->GetPort(), "COM3");
  // Built directly on the form's port to call ListPorts, apart from the dialog the menu shows
  // below.
  TRS232Form dialog(&form, form.Comms.get());
  QStringList list;
  EXPECT_EQ(dialog.ListPorts(list), 3);  // COM3 is listed as the current port, not counted
  // ListPorts puts the current port first, then the others in number order (COM10 after COM2), and
  // counts only those others.
  EXPECT_EQ(list, (QStringList{"COM3", "COM1", "COM2", "COM10"}));
  env_.dialogs.Then([](QDialog& d) {
    // The combo box sorts the same names as text, so "COM10" comes before "COM2".
    EXPECT_EQ(Items(List(d, "ComboBox1")), (QStringList{"COM1", "COM10", "COM2", "COM3"}));
    EXPECT_EQ(List(d, "ComboBox1")->currentText(), "COM3");
    EXPECT_EQ(List(d, "ComboBox1")->toolTip(), "Only Available Ports are listed here.");
    Button(d, "Button2")->click();
  });
  form.ChangeRS232Settings1Click();
  EXPECT_EQ(env_.dialogs.shown, 1);
}

TEST_F(SerialDialogTest, OkWithoutChangeRewritesTheFiveValuesOnly) {
  // The stored flow control "none" still selects NONE in the list.
  env_.Store("COM1", "19200", "8", "1", "none");  // found case-insensitively in its list
  TForm1 form;
  env_.dialogs.Then([](QDialog& d) {
    EXPECT_EQ(List(d, "ComboBox5")->currentText(), "NONE");
    Button(d, "Button1")->click();
  });
  form.ChangeRS232Settings1Click();
  EXPECT_EQ(env_.Stored("Flow"), "NONE");  // rewritten from the port
  EXPECT_EQ(env_.Stored("Com"), "COM1");
  // Nothing is sent to the module when the settings are applied again.
  EXPECT_EQ(com1_.Received(), "");
  EXPECT_EQ(form.Comms->GetBaudRate(), "19200");
  EXPECT_TRUE(env_.boxes.Shown().empty());
}

TEST_F(SerialDialogTest, ChosenSettingsApplyAndARefusedStopBitsChoiceIsStoredAsChosen) {
  env_.Store("COM1");
  TForm1 form;
  env_.dialogs.Then([](QDialog& d) {
    Choose(d, "ComboBox2", "56000");
    // The port keeps one stop bit with this choice, but the store keeps "1.5" as chosen.
    Choose(d, "ComboBox4", "1.5");  // not with 8 data bits
    Choose(d, "ComboBox5", "HARDWARE");
    Button(d, "Button1")->click();
  });
  form.ChangeRS232Settings1Click();
  EXPECT_EQ(form.Comms->GetBaudRate(), "56000");
  EXPECT_EQ(form.Comms->GetStopBits(), "1");
  EXPECT_EQ(form.Comms->GetFlowControl(), "HARDWARE");
  EXPECT_EQ(env_.Stored("Baud"), "56000");
  EXPECT_EQ(env_.Stored("Stop"), "1.5");
  EXPECT_EQ(env_.Stored("Flow"), "HARDWARE");
  EXPECT_EQ(env_.Stored("Bits"), "8");

  // The next start applies what was stored.
  form.Comms.reset();
  // form.Comms was reset just before, releasing COM1 so this second form can open it with the
  // stored settings.
  TForm1 again;
  EXPECT_EQ(again.Comms->GetBaudRate(), "56000");
  EXPECT_EQ(again.Comms->GetFlowControl(), "HARDWARE");
}

TEST_F(SerialDialogTest, ListWithoutSelectionRaisesAndStoresNothing) {
  env_.Store("COM1", "19200", "8", "1", "NONE");
  TForm1 form;
  env_.dialogs.Then([&](QDialog& d) {
    // With no baud rate selected, the list's text is empty, so OK's conversion fails before
    // anything is stored.
    List(d, "ComboBox2")->setCurrentIndex(-1);
    Button(d, "Button1")->click();
    EXPECT_TRUE(d.isVisible() == false);  // the error ended the handler; OK still closes
  });
  // Stored before the click and read back afterwards: "weird" surviving shows the failed OK wrote
  // nothing to the store.
  env_.Store("COM1", "19200", "8", "1", "weird");
  form.ChangeRS232Settings1Click();
  const auto shown = env_.boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "'' is not a valid integer value");
  EXPECT_EQ(env_.Stored("Flow"), "weird");  // the store was not written
}

TEST_F(SerialDialogTest, DamagedStoreStillLetsTheProgramStart) {
  struct Case {
    const char* what;
    std::string com, baud, bits, done;
    std::string message;  // the first box
  };
  // Each case damages one stored value. The first box names it, then the dialog, given sound
  // choices, must open the port and store those values.
  const Case cases[] = {
      {"baud not a number", "COM1", "fast", "8", "1", "'fast' is not a valid integer value"},
      {"bits not a number", "COM1", "19200", "8.0", "1", "'8.0' is not a valid integer value"},
      {"done of another type", "COM1", "19200", "8", "yes", "'yes' is not a valid integer value"},
      {"a very long port name", std::string(5000, 'Z'), "19200", "8", "1",
       "Unable to Access " + std::string(5000, 'Z') + kComErrorTail},
      {"a path that is no port", "/etc/hostname", "19200", "8", "1",
       std::string("Unable to Access /etc/hostname") + kComErrorTail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh environment and module for each case, so stored values and boxes do not carry over
    // between cases.
    WindowEnvironment env;
    VirtualModule module;
    env.Register("COM1", module.PortPath());
    // Stored in this order: port, baud rate, data bits, stop bits, flow control and the done flag.
    env.Store(c.com, c.baud, c.bits, "1", "NONE", c.done);
    env.dialogs.Then([](QDialog& d) {
      Choose(d, "ComboBox1", "COM1");
      Choose(d, "ComboBox2", "19200");  // a stored value not in a list shows no choice
      Choose(d, "ComboBox3", "8");
      Button(d, "Button1")->click();
    });
    TForm1 form;
    ASSERT_FALSE(env.boxes.Shown().empty());
    EXPECT_EQ(env.boxes.Shown()[0].text, c.message);
    EXPECT_EQ(env.dialogs.shown, 1);
    EXPECT_EQ(form.Comms->State(), SerialComms::PortState::Open);
    EXPECT_EQ(env.Stored("Baud"), "19200");  // the dialog stored sound values
    EXPECT_EQ(env.Stored("Bits"), "8");
  }
}

TEST_F(SerialDialogTest, CtrlROpensTheDialogForTheMainPort) {
  env_.Store("COM1");
  TForm1 form;
  form.show();
  // The window must be active for the Ctrl+R key click to reach it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  SerialComms* seen = nullptr;
  env_.dialogs.Then([&](QDialog& d) {
    EXPECT_EQ(d.parentWidget(), &form);
    EXPECT_EQ(List(d, "ComboBox1")->currentText(), "COM1");
    // Records which port object the dialog was opened for, to compare with the form's port once it
    // has closed.
    seen = form.Comms.get();
    Button(d, "Button2")->click();
  });
  QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(env_.dialogs.shown, 1);
  EXPECT_EQ(seen, form.Comms.get());
}

TEST_F(SerialDialogTest, EnterPressesOk) {
  env_.Store("COM1", "9600");
  TForm1 form;
  env_.dialogs.Then([&](QDialog& d) {
    Choose(d, "ComboBox2", "38400");
    // Return presses the default button, so the dialog closes as accepted and the chosen rate is
    // stored and applied.
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  form.ChangeRS232Settings1Click();
  EXPECT_EQ(env_.dialogs.leftOpen, 0);
  EXPECT_EQ(env_.Stored("Baud"), "38400");
  EXPECT_EQ(form.Comms->GetBaudRate(), "38400");
}

// The description under the port list says why the chosen port did not
// open, in words a user can act on, all of it, wrapped, the dialog growing
// to hold it; the box keeps its fixed text.
TEST_F(SerialDialogTest, TheDescriptionSaysWhyTheChosenPortDidNotOpen) {
  // A plain file in the home directory serves as a device that is not a serial port.
  const std::string plainFile = env_.home.Path() + "/not-a-port";
  { std::ofstream(plainFile) << "text"; }
  // Holding COM1's pty here makes registering it as COM7 fail with "in use".
  auto held = SerialDevice::Open(com1_.PortPath());  // another program has COM1
  ASSERT_TRUE(held);
  // Each case registers COM7 to a device that fails in its own way; the description must start
  // with its reason and end with the advice to choose another port.
  struct Case {
    const char* name;
    std::string device;
    const char* why;
  } const cases[] = {
      {"nothing there", env_.home.Path() + "/gone", "no device is there. Plug the adapter in"},
      {"held", com1_.PortPath(), "another program uses it. Close that program"},
      {"refused", "/sys/kernel/uevent_seqnum", "no permission to use its device."},
      {"a plain file", plainFile, "it is not a serial port."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.Register("COM7", c.device);
    env_.Store("COM7");
    QString shown, tip;
    const size_t boxesBefore = env_.boxes.Shown().size();
    env_.dialogs.Then([&](QDialog& d) {
      EXPECT_EQ(List(d, "ComboBox1")->currentText(), "COM7");
      const auto* description = d.findChild<QLabel*>("PortDescription");
      shown = description->text();
      tip = description->toolTip();
      // All of it shows, wrapped, inside the dialog with a margin below.
      EXPECT_TRUE(description->wordWrap());
      // The label is at least as tall as its wrapped text needs at its width, and taller than one
      // line of its font.
      EXPECT_GE(description->height(), description->heightForWidth(description->width()));
      EXPECT_GT(description->height(), description->fontMetrics().height());  // wrapped
      // QRect::bottom() is the last pixel row inside the label, so this is the gap in pixels
      // between it and the dialog's last row.
      EXPECT_GE(d.height() - 1 - description->geometry().bottom(), 6);
      // The width stays fixed, so the dialog grows only in height to hold the description.
      EXPECT_EQ(d.width(), 255);
      // Closing the dialog, rather than pressing a button, ends it without another attempt to open
      // the port.
      d.close();
    });
    TForm1 form;
    // Exactly one new box per case, from the failed open at start-up; closing the dialog adds
    // none.
    ASSERT_EQ(env_.boxes.Shown().size(), boxesBefore + 1);
    EXPECT_EQ(env_.boxes.Shown().back().text, std::string("Unable to Access COM7") + kComErrorTail);
    EXPECT_TRUE(
        shown.startsWith(QString::fromStdString(std::string("COM7 did not open: ") + c.why)))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();  // not cut with "…"
    EXPECT_TRUE(shown.endsWith("choose another port.", Qt::CaseInsensitive)) << shown.toStdString();
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(std::string("COM7 did not open: ") + c.why)))
        << tip.toStdString();
  }
}

TEST(SerialDialogForm, Components) {
  WindowEnvironment env;
  TRS232Form form;  // the plain instance the application creates
  EXPECT_EQ(form.windowTitle(), "RS232 Settings");
  EXPECT_EQ(form.size(), QSize(255, 257));
  EXPECT_EQ(form.font().family(), "MS Sans Serif");
  // No port is registered in this environment, and the port list holds COM1 to COM4.
  EXPECT_EQ(Items(List(form, "ComboBox1")), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
  // The same thirteen rates that SerialComms sets and reads back exactly.
  EXPECT_EQ(Items(List(form, "ComboBox2")),
            (QStringList{"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "28800",
                         "38400", "56000", "57600", "115200"}));
  EXPECT_EQ(Items(List(form, "ComboBox3")), (QStringList{"5", "6", "7", "8"}));
  // "1.5" is offered although the port refuses it with 8 data bits, as the stop-bits test above
  // shows.
  EXPECT_EQ(Items(List(form, "ComboBox4")), (QStringList{"1", "1.5", "2"}));
  EXPECT_EQ(Items(List(form, "ComboBox5")), (QStringList{"NONE", "HARDWARE"}));
  const std::pair<const char*, const char*> labels[] = {{"Label1", "Port"},
                                                        {"Label2", "Baud Rate"},
                                                        {"Label3", "Data Bits"},
                                                        {"Label4", "Stop Bits"},
                                                        {"Label5", "Flow Control"}};
  for (const auto& [name, caption] : labels) {
    EXPECT_EQ(form.findChild<QLabel*>(name)->text(), caption);
  }
  EXPECT_EQ(form.findChild<QGroupBox*>("GroupBox1")->title(), "Settings");
  EXPECT_EQ(Button(form, "Button1")->text(), "OK");
  EXPECT_EQ(Button(form, "Button2")->text(), "Cancel");
}

}  // namespace
