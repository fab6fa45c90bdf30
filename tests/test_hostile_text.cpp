// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile text in every text box: very long, control characters, bytes
// beyond ASCII and printf directives. Messages and commands carry the text
// as data; what the pages send goes on the wire byte for byte; nothing
// crashes. Hostile bytes from the line are shown exactly.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "common/message_boxes.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "page_test.h"
#include "ui_tform1.h"
#include "window_internals.h"

namespace {

const std::string kDirectives = "%s%n%x%p%99999d";
const std::string kControl = std::string("\x01\x02\x1b[2J\x7f\t\r\n", 10);
const std::string kLatin1 = "\xe9\xff\xa0";  // é, ÿ and a no-break space as single bytes

QString Latin1(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

class HostileTextTest : public PageTest {
 protected:
  std::vector<std::string> Texts() {
    return {kDirectives, kControl, kLatin1, std::string(10000, 'A') + kDirectives};
  }
  // The last box shown, after `action`.
  std::string MessageAfter(const std::function<void()>& action) {
    const size_t before = setup_.env.boxes.Shown().size();
    action();
    const auto shown = setup_.env.boxes.Shown();
    return shown.size() > before ? shown.back().text : std::string();
  }
};

TEST_F(HostileTextTest, NumberBoxesNameTheTextInTheirMessage) {
  struct Box {
    QLineEdit* edit;
    std::function<void()> run;
    const char* kind;
  };
  const Box boxes[] = {
      {ui_.Edit1, [&] { ui_.BitBtn1->click(); }, "floating point"},
      {ui_.Edit9, [&] { ui_.Button4->click(); }, "floating point"},
      {ui_.Edit21, [] {}, "integer"},  // converted on every change
      {ui_.FreqComboCH3->lineEdit(), [&] { ui_.UpdateTRS->click(); }, "floating point"},
  };
  for (const Box& box : boxes) {
    for (const std::string& text : Texts()) {
      SCOPED_TRACE(box.edit->objectName().toStdString() + " " + text.substr(0, 20));
      const std::string message = MessageAfter([&] {
        box.edit->setText(Latin1(text));
        box.run();
      });
      const std::string typed = box.edit->text().toStdString();  // UTF-8, as the message is
      EXPECT_EQ(message, "'" + typed + "' is not a valid " + box.kind + " value");
      box.edit->setText("1");
    }
  }
  EXPECT_FALSE(WriteJobTimer(form_)->isActive());
  EXPECT_EQ(module_.Received(), "");
}

TEST_F(HostileTextTest, TypedCommandsGoOnTheWireByteForByte) {
  struct Box {
    QLineEdit* edit;
    QPushButton* send;
    std::string prefix, suffix;  // what the page puts around the typed text
  };
  const Box boxes[] = {
      {ui_.Edit15, ui_.Button3, "", ""},            // the manual command
      {ui_.Edit12, ui_.Button8, "", ""},            // "Send QX_CMD"
      {ui_.Edit13, ui_.Button10, "", ""},           // "Send Text"
      {ui_.Edit10, ui_.Button5, "QX_CMD#L4", "?"},  // "Read EEPROM"
  };
  for (const Box& box : boxes) {
    for (const std::string& text : Texts()) {
      SCOPED_TRACE(box.edit->objectName().toStdString() + " " + text.substr(0, 20));
      AbandonTransaction(form_);
      module_.SetOptions(ModuleOptions{});
      WaitFor([&] { return !Port1FlushTimer(form_)->isActive(); });
      module_.ClearRecords();
      box.edit->setText(Latin1(text));
      box.send->click();
      // A zero byte would end the text; none of these has one.
      const std::string expected = box.prefix + text + box.suffix;
      // The previous command's "ACK" may still arrive after the records were
      // cleared; the typed text must be on the wire whole and unchanged.
      EXPECT_TRUE(
          WaitFor([&] { return module_.Received().find(expected) != std::string::npos; }, 10000))
          << module_.Received().substr(0, 80);
    }
  }
  EXPECT_TRUE(setup_.env.boxes.Shown().empty());
}

TEST_F(HostileTextTest, LinkTestTextIsCutToItsBoxAndSentAsTyped) {
  ui_.Edit20->setText(Latin1(kDirectives + kControl + std::string(10000, 'B')));
  ASSERT_EQ(ui_.Edit20->text().size(), 200);  // the box holds at most 200 characters
  ui_.BitBtn6->click();
  const std::string expected = (kDirectives + kControl + std::string(10000, 'B')).substr(0, 200);
  EXPECT_TRUE(WaitFor([&] { return module_.Received() == expected; }));
}

TEST_F(HostileTextTest, GroupIdentifierWithDirectivesKeepsItsSlots) {
  ImageSlot(form_, 0x1D) = "AB";
  ui_.Edit18->setText("%s%n");
  ui_.Edit19->setText("%x");
  ui_.Button12->click();
  EXPECT_EQ(ImageSlot(form_, 0x1D), "AB");
  EXPECT_TRUE(JobDone(WriteJobTimer(form_)));
  EXPECT_EQ(module_.Memory(0x1D), 0xAB);
}

TEST_F(HostileTextTest, BytesFromTheLineAreShownExactly) {
  const std::string bytes = "\xff\xfe\xc3(" + kDirectives + kControl;
  module_.Inject(bytes);
  EXPECT_TRUE(WaitFor([&] { return ui_.Memo2->Text() == "RECEIVED:\t" + bytes + "\r\n"; }))
      << ui_.Memo2->Text();
}

// A character outside the module's 8-bit set is refused before anything is
// written, with a message that names it; it never goes out as "?".
TEST_F(HostileTextTest, CharactersTheModuleCannotReceiveAreRefused) {
  struct Box {
    QLineEdit* edit;
    QPushButton* send;
  };
  const Box boxes[] = {
      {ui_.Edit15, ui_.Button3}, {ui_.Edit12, ui_.Button8}, {ui_.Edit13, ui_.Button10},
      {ui_.Edit10, ui_.Button5}, {ui_.Edit20, ui_.BitBtn6},
  };
  const struct {
    QString text;
    std::string named;
  } texts[] = {
      {QString::fromUtf8("QX_CMD#\u20ac"), "\"\u20ac\" (U+20AC)"},
      {QString::fromUtf8("ok \U0001F600 then"), "\"\U0001F600\" (U+1F600)"},
  };
  for (const Box& box : boxes) {
    for (const auto& t : texts) {
      SCOPED_TRACE(box.edit->objectName().toStdString() + " " + t.named);
      const size_t before = setup_.env.boxes.Shown().size();
      box.edit->setText(t.text);
      box.send->click();
      const auto shown = setup_.env.boxes.Shown();
      ASSERT_EQ(shown.size(), before + 1);
      EXPECT_NE(shown.back().text.find(t.named), std::string::npos) << shown.back().text;
    }
  }
  EXPECT_EQ(module_.Received(), "");
  EXPECT_EQ(ui_.Memo2->Text(), "");  // nothing logged as sent

  // The link test's once-a-second send stops instead of saying it every second.
  ui_.PageControl1->setCurrentWidget(ui_.TabSheet2);
  ui_.Edit20->setText(texts[0].text);
  ui_.CheckBox5->setChecked(true);
  const size_t before = setup_.env.boxes.Shown().size();
  Guarded([&] { form_.Timer8Timer(); });  // as the timer calls it
  Guarded([&] { form_.Timer8Timer(); });  // as the timer calls it
  EXPECT_EQ(setup_.env.boxes.Shown().size(), before + 1);
  EXPECT_FALSE(ui_.CheckBox5->isChecked());
  EXPECT_EQ(module_.Received(), "");
}

}  // namespace
