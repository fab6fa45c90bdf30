// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/log_menu.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "common/message_boxes.h"
#include "main/file_choice.h"
#include "main/log_view.h"
#include "main/status_display.h"
#include "serial/settings_store.h"

// Object names let each control be found by name. Find Next is the default button, so Enter in the
// text box searches forward.
LogFind::LogFind(LogView& log, QWidget* parent) : QDialog(parent), log_(log) {
  setObjectName(QStringLiteral("LogFind"));
  setWindowTitle(QStringLiteral("Find in Log"));
  FindText = new QLineEdit(this);
  FindText->setObjectName(QStringLiteral("FindText"));
  FindText->setAccessibleName(QStringLiteral("Text to find"));
  FindNextButton = new QPushButton(QStringLiteral("Find &Next"), this);
  FindNextButton->setObjectName(QStringLiteral("FindNextButton"));
  FindNextButton->setDefault(true);
  FindPreviousButton = new QPushButton(QStringLiteral("Find &Previous"), this);
  FindPreviousButton->setObjectName(QStringLiteral("FindPreviousButton"));
  FindResult = new QLabel(this);
  FindResult->setObjectName(QStringLiteral("FindResult"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(FindText, 0, 0, 1, 2);
  layout->addWidget(FindNextButton, 1, 0);
  layout->addWidget(FindPreviousButton, 1, 1);
  layout->addWidget(FindResult, 2, 0, 1, 2);
  connect(FindNextButton, &QPushButton::clicked, this, [this] { FindNext(false); });
  connect(FindPreviousButton, &QPushButton::clicked, this, [this] { FindNext(true); });
}

bool LogFind::FindNext(bool backward) {
  const QString text = FindText->text();
  // An earlier message is cleared first, so a result never stays over a later search.
  FindResult->clear();
  // An empty text is not searched and counts as not found.
  if (text.isEmpty()) return false;
  switch (log_.FindAround(text, backward)) {  // past the end (or the start): round once
    case LogView::FindOutcome::Found:
      KeepSelectionInSight();
      return true;
    case LogView::FindOutcome::WentRound:
      FindResult->setText(backward ? QStringLiteral("Went round from the start")
                                   : QStringLiteral("Went round from the end"));
      KeepSelectionInSight();
      return true;
    case LogView::FindOutcome::NotFound:
      break;
  }
  // Reached only for NotFound. The selection is then left as the log has it, and the window is not
  // moved.
  FindResult->setText(QStringLiteral("\"%1\" is not in the log").arg(text));
  return false;
}

namespace {

// Used both to place the window beside the log and to move it off a found line.
constexpr int kGap = 8;  // between the window and what it keeps clear of

QRect Available(const QWidget& widget) {
  // Falls back to the primary screen when the widget has no screen yet. With no screen at all the
  // rectangle is empty and contains nothing.
  const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void LogFind::PlaceBesideLog() {
  // The log's rectangle in global coordinates, compared with the window frame and the screen.
  const QRect log(log_.mapToGlobal(QPoint(0, 0)), log_.size());
  const QRect window = log_.window()->frameGeometry();
  const QRect screen = Available(log_);
  // The frame size, since move() positions the window including its frame.
  const QSize size = frameGeometry().size();
  // Outside the window on either side, then inside it left or right of the
  // log, level with the log's top.
  const QPoint places[] = {
      {window.right() + 1 + kGap, log.top()},
      {window.left() - kGap - size.width(), log.top()},
      {log.left() - kGap - size.width(), log.top()},
      {log.right() + 1 + kGap, log.top()},
  };
  // The first place wholly on the available screen and clear of the log wins, in the order listed.
  for (const QPoint& place : places) {
    const QRect there(place, size);
    if (screen.contains(there) && !there.intersects(log)) return move(place);
  }
  // No room beside it: over the log's lower end, off the place found later.
  move(log.right() - size.width(), log.bottom() - size.height());
}

void LogFind::KeepSelectionInSight() {
  // Selection ends come in viewport coordinates and are mapped through the viewport below.
  const QRect start = log_.PositionRect(log_.SelectionStart());
  const QRect end = log_.PositionRect(log_.SelectionEnd());
  // Two empty rectangles give nothing to keep clear of, and the window stays.
  if (start.isEmpty() && end.isEmpty()) return;
  QRect found = start.united(end);
  found.moveTopLeft(log_.viewport()->mapToGlobal(found.topLeft()));
  found.setLeft(log_.mapToGlobal(QPoint(0, 0)).x());  // the whole line, as wrapped
  found.setRight(log_.mapToGlobal(QPoint(log_.width(), 0)).x());
  QRect frame = frameGeometry();
  // A window that already leaves the found line clear is not moved.
  if (!frame.intersects(found)) return;
  const QRect screen = Available(*this);
  // With the line's bottom at 500, the window's top goes to 509. If that runs off the screen, its
  // bottom goes to the line's top minus 9.
  frame.moveTop(found.bottom() + 1 + kGap);  // below the line, or else above it
  if (!screen.contains(frame)) frame.moveBottom(found.top() - 1 - kGap);
  move(frame.topLeft());
}

// The actions are children of this object, not of any menu, so they outlive each menu built and
// keep their checked state.
LogMenu::LogMenu(LogView& log, QWidget& window) : QObject(&window), log_(log), window_(window) {
  SaveLogAs1 = new QAction(QStringLiteral("Save Log &As..."), this);
  SaveLogAs1->setObjectName(QStringLiteral("SaveLogAs1"));
  FindInLog1 = new QAction(QStringLiteral("&Find..."), this);
  FindInLog1->setObjectName(QStringLiteral("FindInLog1"));
  FindInLog1->setShortcut(QKeySequence::Find);
  FindInLog1->setShortcutContext(Qt::WindowShortcut);
  // Added to the window itself, so Ctrl+F works without the menu being open.
  window.addAction(FindInLog1);  // Ctrl+F anywhere in the window
  FollowNewText1 = new QAction(QStringLiteral("F&ollow New Text"), this);
  FollowNewText1->setObjectName(QStringLiteral("FollowNewText1"));
  FollowNewText1->setCheckable(true);
  FollowNewText1->setChecked(true);
  ClearLog1 = new QAction(QStringLiteral("C&lear"), this);  // as a double click clears it
  ClearLog1->setObjectName(QStringLiteral("ClearLog1"));
  TimeStamps1 = new QAction(QStringLiteral("&Time Stamps"), this);
  TimeStamps1->setObjectName(QStringLiteral("TimeStamps1"));
  TimeStamps1->setCheckable(true);
  // Only a stored "1" turns time stamps on; a missing or other value leaves them off.
  TimeStamps1->setChecked(PortSettingsStore(StatusDisplay::kStoreKey).ReadString("TimeStamps") ==
                          "1");
  log.ShowTimeStamps(TimeStamps1->isChecked());

  log.setContextMenuPolicy(Qt::CustomContextMenu);
  // The requested position is in the viewport's coordinates, hence the mapping through viewport().
  // Each menu deletes itself once closed.
  connect(&log, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = CreateMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(log_.viewport()->mapToGlobal(at));
  });
  connect(SaveLogAs1, &QAction::triggered, this,
          [this] { Guarded([this] { SaveLogAs1Click(); }); });
  connect(FindInLog1, &QAction::triggered, this, [this] { FindInLog1Click(); });
  connect(ClearLog1, &QAction::triggered, this, [this] { log_.Clear(); });
  connect(TimeStamps1, &QAction::triggered, this,
          [this] { Guarded([this] { TimeStamps1Click(); }); });
}

bool LogMenu::Follow() const { return FollowNewText1->isChecked(); }

QMenu* LogMenu::CreateMenu() {
  // The log's own items come first, then ours after a separator. TimeStamps1 is left out of this
  // menu.
  QMenu* menu = log_.CreateStandardContextMenu();
  menu->addSeparator();
  menu->addAction(SaveLogAs1);
  menu->addAction(FindInLog1);
  menu->addAction(FollowNewText1);
  menu->addAction(ClearLog1);
  return menu;
}

// A non-empty result is the reason the save failed or was not made, shown with the assurance that
// the log did not change.
void LogMenu::SaveLogAs1Click() {
  const std::string why = SaveToChosenFile(&window_, QStringLiteral("Save Log As"),
                                           QStringLiteral("Log files (*.log *.txt);;All files (*)"),
                                           "log", [this] { return log_.Text(); });
  if (!why.empty()) {
    Boxes().Show("Save Log As", "The log was not saved: " + why + ".\nThe log is unchanged.",
                 BoxIcon::Warning, BoxButtons::Ok);
  }
}

void LogMenu::TimeStamps1Click() {
  // Applied to the log before storing, so the view changes even when writing fails; the warning
  // only says the choice will not last.
  log_.ShowTimeStamps(TimeStamps1->isChecked());
  const std::string why = PortSettingsStore(StatusDisplay::kStoreKey)
                              .WriteAll({{"TimeStamps", TimeStamps1->isChecked() ? "1" : "0"}});
  if (!why.empty()) {
    Boxes().Show("Time Stamps", "The choice will not be kept for the next start: " + why + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
  }
}

void LogMenu::FindInLog1Click() {
  // Built on first use with the window as parent, so later uses reuse it and keep where the user
  // put it.
  if (!Find) Find = new LogFind(log_, &window_);  // built when first asked for
  const QString selected = log_.SelectedText();
  // Only a one-line selection is taken as the text to find.
  if (!selected.isEmpty() && !selected.contains(QChar(u'\n'))) {
    Find->FindText->setText(selected);
  }
  // Read before show(): only a window not already visible is placed, so one the user moved stays
  // there.
  const bool placed = Find->isVisible();
  Find->show();
  if (!placed) Find->PlaceBesideLog();
  Find->raise();
  Find->activateWindow();
  // Focus and select-all, so typing at once replaces the old text.
  Find->FindText->setFocus();
  Find->FindText->selectAll();
}
