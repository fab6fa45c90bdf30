// SPDX-License-Identifier: GPL-3.0-or-later
// File, "Production Record..." in the window: the database is tried before
// it is kept in the settings, and each profile the window applies, and each
// memory write of the pages, then becomes a row of the record with the
// label asked for it.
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
#include "memory/fixed_tables.h"
#include "page_test.h"
#include "record/record_history.h"
#include "record/record_store.h"
#include "serial/settings_store.h"
#include "temp_dir.h"

namespace {

class ProductionRecordItemTest : public PageTest {
 protected:
  explicit ProductionRecordItemTest(const ModuleOptions& options = {}) : PageTest(options) {
    FastTicks();
  }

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

  // Answers the next label question with `label` (empty: cancelled).
  void AnswerLabel(const std::string& label) {
    setup_.env.dialogs.Then([label](QDialog& dialog) {
      static_cast<QInputDialog&>(dialog).setTextValue(QString::fromStdString(label));
      dialog.done(label.empty() ? QDialog::Rejected : QDialog::Accepted);
    });
  }
  // The record's module runs, oldest first, each with its written bytes
  // as "address=value" in decimal.
  struct Row {
    HistoryEntry entry;
    std::vector<std::string> written;
  };
  std::vector<Row> Rows(const std::string& url) {
    std::string error;
    bool usage = false;
    std::unique_ptr<RecordStore> store = RecordStore::Open(url, &error, &usage);
    EXPECT_TRUE(store) << error;
    std::vector<Row> rows;
    if (!store) return rows;
    std::vector<HistoryEntry> entries;
    EXPECT_EQ(FindHistory(store->Sql(), {}, &entries), "");
    for (const HistoryEntry& entry : entries) {
      std::vector<SqlRow> bytes;
      EXPECT_EQ(store->Sql().Run("SELECT address, value FROM written_bytes WHERE module_id = " +
                                     std::to_string(entry.moduleId) + " ORDER BY address",
                                 {}, &bytes),
                "");
      Row row{entry, {}};
      for (const SqlRow& b : bytes) row.written.push_back(*b[0] + "=" + *b[1]);
      rows.push_back(row);
    }
    return rows;
  }
  bool WaitForRows(const std::string& url, size_t n) {
    return WaitFor([&] { return Rows(url).size() == n; }, 60000);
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

namespace {

// Each page write asks the label before anything is sent and becomes a row
// with the bytes the module took: a write job, a transmit-only module's
// blind job (the bytes sent) and "Write EEPROM"'s typed byte.
TEST_F(ProductionRecordItemTest, ThePagesMemoryWritesAreRecordedWithTheLabelAsked) {
  const std::string url = "sqlite:" + files_.Path() + "/line.db";
  Choose(url, "S2", true);
  BlindWriteTimer(form_)->setInterval(5);

  // Cancelled: no byte goes out, no row.
  AnswerLabel("");
  ui_.Button12->click();  // the group identifier, "Set"
  EXPECT_FALSE(WriteJobTimer(form_)->isActive());
  EXPECT_EQ(module_.Received(), "");

  AnswerLabel("B1");
  ui_.Button12->click();
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(WaitForRows(url, 1));

  AnswerLabel("B2");
  ui_.Button33->click();  // ten bytes, blind
  ASSERT_TRUE(JobDone(BlindWriteTimer(form_)));
  ASSERT_TRUE(WaitForRows(url, 2));

  AnswerLabel("B3");
  ui_.Edit10->setText("0A");
  ui_.Edit11->setText("5C");
  ui_.Button6->click();  // "Write EEPROM"
  ASSERT_TRUE(WaitForRows(url, 3));
  EXPECT_EQ(module_.Memory(0x0A), 0x5C);

  std::vector<std::string> rising;
  for (size_t i = 0; i < fixed_tables::kRisingBytes.size(); ++i)
    rising.push_back(std::to_string(memory_map::kRisingBytes + static_cast<int>(i)) + "=" +
                     std::to_string(fixed_tables::kRisingBytes[i]));
  struct Expected {
    std::string label, options;
    int confirmed;
    std::vector<std::string> written;
  };
  const std::vector<Expected> expected = {
      {"B1", "Set 0x1D-0x1E", 2, {"29=18", "30=52"}},
      {"B2", "Button33 0xD0-0xD9", 10, rising},
      {"B3", "Write EEPROM QX_CMD#L40A5C", 1, {"10=92"}},
  };
  const std::vector<Row> rows = Rows(url);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    const HistoryEntry& e = rows[i].entry;
    EXPECT_EQ(e.module.label, expected[i].label);
    EXPECT_EQ(e.run.station, "S2");
    EXPECT_EQ(e.run.command, "write-memory");
    EXPECT_EQ(e.run.options, expected[i].options);
    EXPECT_EQ(e.module.sourceName, expected[i].options);
    EXPECT_EQ(e.run.exitStatus, 0);
    EXPECT_EQ(e.module.result, "ok");
    EXPECT_EQ(e.module.confirmed, expected[i].confirmed);
    EXPECT_EQ(e.module.of, expected[i].confirmed);
    EXPECT_EQ(rows[i].written, expected[i].written);
  }
}

// A byte the module never answers is left out of the row, which says the
// write failed and why.
class ProductionRecordSilentModuleTest : public ProductionRecordItemTest {
 protected:
  // The identifier's second byte draws no echo.
  ProductionRecordSilentModuleTest() : ProductionRecordItemTest(SilentAt(2)) {}
};

TEST_F(ProductionRecordSilentModuleTest, AByteNotConfirmedIsNotRecordedAsWritten) {
  const std::string url = "sqlite:" + files_.Path() + "/line.db";
  Choose(url, "S2", false);
  ui_.Button12->click();
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(WaitForRows(url, 1));
  const Row row = Rows(url)[0];
  EXPECT_EQ(row.entry.module.label, "");
  EXPECT_EQ(row.entry.module.result, "failed");
  EXPECT_EQ(row.entry.run.exitStatus, 1);
  EXPECT_EQ(row.entry.module.confirmed, 1);
  EXPECT_EQ(row.entry.module.of, 2);
  EXPECT_NE(row.entry.module.message.find("1 of 2 bytes confirmed"), std::string::npos)
      << row.entry.module.message;
  EXPECT_EQ(row.written, std::vector<std::string>{"29=18"});
}

}  // namespace
