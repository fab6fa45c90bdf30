// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/find_module_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/main_thread_queue.h"

// queue_ is parented to the dialog, so Qt deletes it with the dialog. The finder's callbacks run
// on the worker thread and only post to the queue, so widgets are touched only on the main thread.
FindModuleDialog::FindModuleDialog(std::vector<std::string> ports, QWidget* parent)
    : QDialog(parent), ports_(std::move(ports)), queue_(new MainThreadQueue(this)) {
  setObjectName(QStringLiteral("FindModuleDialog"));
  setWindowTitle(QStringLiteral("Find Module"));
  resize(460, 360);
  FindLog = new QPlainTextEdit(this);
  FindLog->setObjectName(QStringLiteral("FindLog"));
  FindLog->setReadOnly(true);
  FindLog->setAccessibleName(QStringLiteral("Tries"));
  FindProgress = new QProgressBar(this);
  FindProgress->setObjectName(QStringLiteral("FindProgress"));
  FindProgress->setAccessibleName(QStringLiteral("Progress of the search"));
  // The bar has one step per port and rate pair: 3 ports at 5 rates make 15 tries, and each Tried
  // advances it by one.
  FindProgress->setRange(0, static_cast<int>(ports_.size() * ModuleFinder::Rates().size()));
  AnswerList = new QListWidget(this);
  AnswerList->setObjectName(QStringLiteral("AnswerList"));
  AnswerList->setAccessibleName(QStringLiteral("Modules that answered"));
  FindResult = new QLabel(this);
  FindResult->setObjectName(QStringLiteral("FindResult"));
  FindResult->setWordWrap(true);
  UseButton = new QPushButton(QStringLiteral("&Use This Port and Rate"), this);
  UseButton->setObjectName(QStringLiteral("UseButton"));
  UseButton->setEnabled(false);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(UseButton);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Tries:"), this));
  layout->addWidget(FindLog, 2);
  layout->addWidget(FindProgress);
  layout->addWidget(new QLabel(QStringLiteral("Answers:"), this));
  layout->addWidget(AnswerList, 1);
  layout->addWidget(FindResult);
  layout->addLayout(buttons);

  // Use stays off during the search even when a row is picked; the button waits until finished_ is
  // set.
  connect(AnswerList, &QListWidget::currentRowChanged, this,
          [this](int row) { UseButton->setEnabled(finished_ && row >= 0); });
  connect(UseButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  finder_.OnTry = [this](const std::string& port, int baud) {
    // Port, baud and answer are captured by copy, so they outlive the worker's call that posted
    // them.
    queue_->Post([this, port, baud] { Tried(port, baud); });
  };
  finder_.OnAnswer = [this](const FinderAnswer& answer) {
    queue_->Post([this, answer] { Answered(answer); });
  };
}

// Stopping and joining before the members are destroyed keeps the worker from using a destroyed
// finder or queue.
FindModuleDialog::~FindModuleDialog() { StopSearch(); }

void FindModuleDialog::StopSearch() {
  finder_.Stop();
  if (worker_.joinable()) worker_.join();
}

void FindModuleDialog::done(int result) {
  StopSearch();
  QDialog::done(result);
}

void FindModuleDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A second show, whether during the search or after it, starts nothing.
  if (worker_.joinable() || finished_) return;  // one search per dialog
  if (ports_.empty()) {
    Done();
    return;
  }
  // The worker runs the finder and posts Done once Run returns. The thread is joined in
  // StopSearch.
  worker_ = std::thread([this] {
    finder_.Run(ports_);
    queue_->Post([this] { Done(); });
  });
}

void FindModuleDialog::Tried(const std::string& port, int baud) {
  // The previous try's outcome is written first: if no answer came in between, that try gets "no
  // answer".
  NoteSilentTry();
  FindLog->appendPlainText(QStringLiteral("%1 at %2 baud: \"%3\"")
                               .arg(QString::fromStdString(port))
                               .arg(baud)
                               .arg(QLatin1String(ModuleFinder::kQuery)));
  FindProgress->setValue(++tries_);
  // The flag is cleared after logging, so an answer, the next try or Done decides this try's
  // outcome.
  tryAnswered_ = false;
}

void FindModuleDialog::NoteSilentTry() {
  // A try ends silent when the next begins, or the search ends, without its answer.
  if (!tryAnswered_) FindLog->appendPlainText(QStringLiteral("  no answer"));
  // Setting the flag keeps a later call from logging "no answer" twice. Trace: try A, its answer,
  // try B, then Done logs A, "answered: ...", B and "no answer".
  tryAnswered_ = true;
}

void FindModuleDialog::Answered(const FinderAnswer& answer) {
  answers_.push_back(answer);
  tryAnswered_ = true;
  const QString text = QStringLiteral("%1 at %2 baud: %3")
                           .arg(QString::fromStdString(answer.port))
                           .arg(answer.baud)
                           .arg(QString::fromStdString(answer.reply));
  FindLog->appendPlainText(QStringLiteral("  answered: ") + QString::fromStdString(answer.reply));
  AnswerList->addItem(text);
}

void FindModuleDialog::Done() {
  // The last try's outcome is written here, because no next try will write it.
  NoteSilentTry();
  finished_ = true;
  FindProgress->setValue(FindProgress->maximum());
  QString result;
  if (ports_.empty()) {
    result = QStringLiteral("No port opens, so there is nowhere to look.");
  } else if (answers_.empty()) {
    result = QStringLiteral("No module answered on %1 port(s) at 2400 to 38400 baud.")
                 .arg(ports_.size());
  } else {
    result = QStringLiteral("%1 module(s) answered. Choose one and press \"%2\".")
                 .arg(answers_.size())
                 .arg(UseButton->text().remove(QLatin1Char('&')));
    // Selecting the first answer lets Use work without a click.
    AnswerList->setCurrentRow(0);
  }
  result +=
      QStringLiteral(" A transmit-only module (TS) cannot answer, so it is never found here.");
  FindResult->setText(result);
  UseButton->setEnabled(AnswerList->currentRow() >= 0);
}

const FinderAnswer* FindModuleDialog::Chosen() const {
  const int row = AnswerList->currentRow();
  // The result is null unless the dialog was accepted with a row in range. The pointer points into
  // answers_ and stays valid while the dialog lives and answers_ is unchanged.
  if (result() != QDialog::Accepted || row < 0 || row >= static_cast<int>(answers_.size()))
    return nullptr;
  return &answers_[static_cast<size_t>(row)];
}
