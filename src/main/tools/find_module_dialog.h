// SPDX-License-Identifier: GPL-3.0-or-later
// FindModuleDialog: "Find Module", the search for a module whose port or
// rate is not known. It tries every port that opens at each UART rate of
// the module's command set with the version query (ModuleFinder, on a
// worker thread), shows each try and every answer, and offers to use the
// port and rate chosen from the answers.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/module_finder.h"

class MainThreadQueue;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class FindModuleDialog : public QDialog {
 public:
  FindModuleDialog(std::vector<std::string> ports, QWidget* parent);
  ~FindModuleDialog() override;

  bool Finished() const { return finished_; }
  // The answer chosen with "Use", if the dialog was accepted.
  const FinderAnswer* Chosen() const;
  const std::vector<FinderAnswer>& Answers() const { return answers_; }

  QPlainTextEdit* FindLog;
  QListWidget* AnswerList;
  QProgressBar* FindProgress;
  QLabel* FindResult;
  QPushButton* UseButton;

  // Closing (Close, Escape, Use) stops the search and waits for its thread,
  // which a stop wakes at once, so every port is free again when the dialog
  // has closed.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Tried(const std::string& port, int baud);
  void NoteSilentTry();
  void Answered(const FinderAnswer& answer);
  void Done();
  void StopSearch();

  std::vector<std::string> ports_;
  ModuleFinder finder_;
  std::thread worker_;
  MainThreadQueue* queue_;
  std::vector<FinderAnswer> answers_;
  int tries_ = 0;
  bool tryAnswered_ = true;  // the last try listed has its outcome listed too
  bool finished_ = false;
};
