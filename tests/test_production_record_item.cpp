// SPDX-License-Identifier: GPL-3.0-or-later
// File, "Production Record..." in the window: the database is tried before
// it is kept in the settings, and each profile the window applies then
// becomes a row of the record with the label asked for it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "main/tools/production_record_item.h"
#include "page_test.h"
#include "record/record_history.h"
#include "record/record_store.h"
#include "serial/settings_store.h"
#include "temp_dir.h"

namespace {

class ProductionRecordItemTest : public PageTest {
 protected:
  ProductionRecordItemTest() { FastTicks(); }

  QAction* Item() { return form_.findChild<QAction*>(QStringLiteral("ProductionRecord1")); }
  // Answers the item's dialog with a database, a station and the label question.
  void Choose(const std::string& url, const std::string& station, bool askLabel) {
    setup_.env.dialogs.Then([=](QDialog& dialog) {
      dialog.findChild<QLineEdit*>(QStringLiteral("RecordUrl"))
          ->setText(QString::fromStdString(url));
      dialog.findChild<QLineEdit*>(QStringLiteral("RecordStation"))
          ->setText(QString::fromStdString(station));
      dialog.findChild<QCheckBox*>(QStringLiteral("RecordAskLabel"))->setChecked(askLabel);
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      if (dialog.isVisible()) dialog.reject();  // refused: the test gives up
    });
    Item()->trigger();
  }
  std::string Stored(const char* name) {
    return PortSettingsStore(ProductionRecordItem::kStoreKey).ReadString(name);
  }
  // Applies `profile`, answering the label question with `label` (empty: cancelled).
  void Apply(const std::string& profile, const std::string& label) {
    setup_.env.dialogs.Then([profile](QDialog& dialog) {
      static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(profile));
      dialog.done(QDialog::Accepted);
    });
    setup_.env.dialogs.Then([label](QDialog& dialog) {
      static_cast<QInputDialog&>(dialog).setTextValue(QString::fromStdString(label));
      dialog.done(label.empty() ? QDialog::Rejected : QDialog::Accepted);
    });
    ApplyModuleProfile1(form_)->trigger();
    ASSERT_TRUE(WaitFor([&] { return !ProgrammerRunning(form_); }, 60000));
  }

  TempDir files_;
};

TEST_F(ProductionRecordItemTest, AProfileAppliedIsRecordedWithTheLabelAsked) {
  const std::string url = "sqlite:" + files_.Path() + "/line.db";
  // A database that cannot be used is said, and not kept.
  Choose("sqlite:" + files_.Path() + "/no/such/folder.db", "S9", true);
  ASSERT_EQ(setup_.env.boxes.Shown().size(), 1u);
  EXPECT_EQ(setup_.env.boxes.Shown().back().caption, "Production Record");
  EXPECT_NE(setup_.env.boxes.Shown().back().text.find("cannot be used"), std::string::npos);
  EXPECT_EQ(Stored("Url"), "");

  Choose(url, "S9", true);
  EXPECT_EQ(setup_.env.boxes.Shown().size(), 1u);
  EXPECT_EQ(Stored("Url"), url);
  EXPECT_EQ(Stored("Station"), "S9");
  EXPECT_EQ(Stored("AskLabel"), "1");

  const std::string profile = files_.Path() + "/golden.json";
  std::ofstream(profile) << R"({"format": "daxo-module-profile", "version": 1,
      "moduleType": "TRS", "commands": [], "memory": {"0x1D": "12", "0x1E": "34"}})";
  // The label question cancelled: nothing is sent, nothing recorded.
  const std::string before = module_.Received();
  Apply(profile, "");
  EXPECT_EQ(module_.Received(), before);

  Apply(profile, "A17");
  EXPECT_EQ(module_.Memory(0x1D), 0x12);
  std::string error;
  bool usage = false;
  std::unique_ptr<RecordStore> store = RecordStore::Open(url, &error, &usage);
  ASSERT_TRUE(store) << error;
  std::vector<HistoryEntry> entries;
  ASSERT_EQ(FindHistory(store->Sql(), {}, &entries), "");
  ASSERT_EQ(entries.size(), 1u);
  const HistoryEntry& e = entries[0];
  EXPECT_EQ(e.module.label, "A17");
  EXPECT_EQ(e.run.station, "S9");
  EXPECT_EQ(e.run.command, "apply");
  EXPECT_EQ(e.module.result, "ok");
  EXPECT_EQ(e.module.port, "COM1");
  EXPECT_EQ(e.module.confirmed, 2);
  EXPECT_EQ(e.module.sourceName, "golden.json");
  std::vector<SqlRow> bytes;
  ASSERT_EQ(
      store->Sql().Run("SELECT address, value FROM written_bytes ORDER BY address", {}, &bytes),
      "");
  ASSERT_EQ(bytes.size(), 2u);
  EXPECT_EQ(*bytes[0][0] + "=" + *bytes[0][1], "29=18");  // 0x1D = 0x12
  EXPECT_EQ(*bytes[1][0] + "=" + *bytes[1][1], "30=52");  // 0x1E = 0x34
}

}  // namespace
