// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/status_display.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "common/message_boxes.h"
#include "main/eliding_label.h"
#include "serial/settings_store.h"

// Builds the View menu and the status label, then applies the stored choice through Show(). This
// way the label's visibility and shown_ match the checkbox before any report is posted.
StatusDisplay::StatusDisplay(QMainWindow& window) : QObject(&window) {
  View1 = window.menuBar()->addMenu(QStringLiteral("&View"));
  View1->setObjectName(QStringLiteral("View1"));
  ShowStatus1 = View1->addAction(QStringLiteral("Show &Status"));
  ShowStatus1->setObjectName(QStringLiteral("ShowStatus1"));
  ShowStatus1->setCheckable(true);
  // Only the stored text "1" turns the line on; any other value, including an empty one, leaves it
  // off.
  ShowStatus1->setChecked(PortSettingsStore(kStoreKey).ReadString("ShowStatus") == "1");

  StatusText = new ElidingLabel(window.statusBar());
  StatusText->setObjectName(QStringLiteral("StatusText"));
  window.statusBar()->addWidget(StatusText, 1);
  Show();
  connect(ShowStatus1, &QAction::triggered, this,
          [this] { Guarded([this] { ShowStatus1Click(); }); });
}

bool StatusDisplay::Shown() const { return ShowStatus1->isChecked(); }

// The model changes even while the line is off, so line_ keeps every change that reaches it. Only
// the label's text depends on Shown().
void StatusDisplay::Update(const std::function<void(StatusLine&)>& change) {
  change(line_);
  if (Shown()) StatusText->SetWholeText(QString::fromStdString(line_.Text()));
}

void StatusDisplay::Post(std::function<void(StatusLine&)> change) {
  // shown_ is read on the posting thread. A change posted just before the line is turned off still
  // reaches Update and changes line_.
  if (shown_.load()) PostAlways(std::move(change));
}

void StatusDisplay::PostAlways(std::function<void(StatusLine&)> change) {
  queue_->Post([this, change = std::move(change)] { Update(change); });
}

// The checkable action has already toggled when triggered fires. Show() applies the new state at
// once, and a failed write only warns, leaving the choice in effect for this run.
void StatusDisplay::ShowStatus1Click() {
  Show();
  const std::string why =
      PortSettingsStore(kStoreKey).WriteAll({{"ShowStatus", Shown() ? "1" : "0"}});
  if (!why.empty()) {
    Boxes().Show("Show Status", "The choice will not be kept for the next start: " + why + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
  }
}

void StatusDisplay::Show() {
  // Other threads read this atomic copy in Post, because they cannot query the QAction.
  shown_.store(Shown());
  StatusText->setVisible(Shown());
  StatusText->SetWholeText(Shown() ? QString::fromStdString(line_.Text()) : QString());
}
