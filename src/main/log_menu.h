// SPDX-License-Identifier: GPL-3.0-or-later
// LogMenu: the activity log's context menu. It keeps the box's own items
// ("Copy", "Select All") and adds "Save Log As..." (the log's exact bytes),
// "Find..." (Ctrl+F: a small window beside the log with next and previous,
// which wraps and says so; it never covers the place it found),
// "Follow New Text" (on by default: new text brings the view to the end;
// off: the view and selection stay where the user left them) and "Clear"
// (as a double click). "Time Stamps" (TimeStamps1, for the View menu; off
// by default, kept in the settings store's "View" group) shows beside each
// line the time it arrived, without changing the log's text.
#pragma once

#include <QDialog>
#include <QObject>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class LogView;

class LogFind : public QDialog {
 public:
  LogFind(LogView& log, QWidget* parent);

  // Selects the next (or previous) place of the text, from the log's
  // selection, wrapping at the end (start). False when the text is nowhere.
  bool FindNext(bool backward = false);
  // Moves the window beside the log where the screen has room, else
  // where it covers the least of it.
  void PlaceBesideLog();

  QLineEdit* FindText;
  QPushButton* FindNextButton;
  QPushButton* FindPreviousButton;
  QLabel* FindResult;

 private:
  // Moves the window off the place the log selected, if it covers it.
  void KeepSelectionInSight();

  LogView& log_;
};

class LogMenu : public QObject {
 public:
  LogMenu(LogView& log, QWidget& window);

  bool Follow() const;
  // The menu as the log shows it on a right click (built anew each time).
  QMenu* CreateMenu();

  QAction* SaveLogAs1;
  QAction* FindInLog1;
  QAction* FollowNewText1;
  QAction* ClearLog1;
  QAction* TimeStamps1;
  LogFind* Find = nullptr;  // the Find window, once "Find..." was used

 private:
  void SaveLogAs1Click();
  void FindInLog1Click();
  void TimeStamps1Click();

  LogView& log_;
  QWidget& window_;
};
