// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says of itself: Help, "About..." (the version, the
// licence and the Qt it runs on) after the window's own menus, and the
// toolkit's notices kept from the user's terminal.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QTest>
#include <QtGlobal>
#include <vector>

#include "app/toolkit_notices.h"
#include "common/program_version.h"
#include "main/tform1.h"
#include "scripted_boxes.h"
#include "stored_module.h"

namespace {

TEST(AboutTest, HelpMenuComesLastAndAboutNamesVersionLicenceAndQt) {
  StoredModule setup;
  TForm1 form;
  const QList<QAction*> menus = form.menuBar()->actions();
  ASSERT_GE(menus.size(), 3);
  EXPECT_EQ(menus.first()->menu()->objectName(), "File1");  // the window's own, first
  EXPECT_EQ(menus.at(1)->menu()->objectName(), "View1");
  QMenu* help = menus.last()->menu();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->objectName(), "Help1");
  EXPECT_EQ(help->title(), "&Help");
  ASSERT_EQ(help->actions().size(), 1);
  QAction* about = help->actions().first();
  EXPECT_EQ(about->objectName(), "About1");
  EXPECT_EQ(about->text(), "&About...");

  about->trigger();
  const auto shown = setup.env.boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "About");
  EXPECT_EQ(shown[0].icon, BoxIcon::Information);
  EXPECT_EQ(shown[0].buttons, BoxButtons::Ok);
  const std::string& text = shown[0].text;
  EXPECT_EQ(text.rfind("DAXO Tavimo Evaluation Software\n" + VersionLine("daxo-eval") + "\n", 0),
            0u)
      << text;
  EXPECT_NE(text.find("Licence: GPL-3.0-or-later"), std::string::npos) << text;
  EXPECT_NE(text.find("NO WARRANTY"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("Qt ") + qVersion() + " (LGPL-3.0"), std::string::npos) << text;
}

std::vector<QString> passedOn;
void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
  passedOn.push_back(message);
}

// Only the runtime folder's notice is kept back; every other message, of
// the toolkit or the program, reaches the handler that was there before.
TEST(ToolkitNoticesTest, OnlyTheRuntimeFolderNoticeIsKeptBack) {
  const QtMessageHandler before = qInstallMessageHandler(Record);
  QuietenToolkitNotices();
  qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-tester'");
  qWarning(
      "QStandardPaths: wrong permissions on runtime directory /run/user/7, 0755 instead of "
      "0700");
  qWarning("XDG_RUNTIME_DIR not set");  // not the toolkit's notice
  qCritical("daxo: a message of the program");
  qInstallMessageHandler(before);
  EXPECT_EQ(passedOn, (std::vector<QString>{
                          "QStandardPaths: wrong permissions on runtime directory /run/user/7, "
                          "0755 instead of 0700",
                          "XDG_RUNTIME_DIR not set", "daxo: a message of the program"}));
}

}  // namespace
