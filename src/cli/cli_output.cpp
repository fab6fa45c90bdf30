// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_output.h"

#include <unistd.h>

#include <QJsonDocument>
#include <cstdio>

std::string EventLine(const QJsonObject& event) {
  return QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString();
}

// Only standard error is checked, since the bar is drawn there alone.
StreamOutput::StreamOutput(bool json) : json_(json), terminal_(::isatty(STDERR_FILENO) == 1) {}

void StreamOutput::Line(const std::string& line) {
  // A bar left on the terminal line would otherwise have this line appended to it.
  EndProgress();
  std::printf("%s\n", line.c_str());
}

void StreamOutput::Message(const std::string& text) {
  EndProgress();
  std::fprintf(stderr, "daxo-cli: %s\n", text.c_str());
}

void StreamOutput::Event(const QJsonObject& event) {
  // Flushed so that a reader on a pipe gets each event as it happens; no bar is ever drawn with
  // JSON, so there is none to end.
  std::printf("%s\n", EventLine(event).c_str());
  std::fflush(stdout);
}

void StreamOutput::Progress(const std::string& stage, int done, int total) {
  if (json_ || !terminal_ || total <= 0) return;
  constexpr int kWidth = 30;
  // Integer division rounds down: 7 of 20 gives 30*7/20 = 10 '#' and 20 spaces.
  const int filled = kWidth * done / total;
  std::fprintf(stderr, "\r%-6s [%s%s] %d/%d", stage.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), done, total);
  progressShown_ = true;
  if (done >= total) EndProgress();
}

void StreamOutput::EndProgress() {
  if (!progressShown_) return;
  // Back to the line's start, then erase to its end.
  std::fputs("\r\033[K", stderr);
  progressShown_ = false;
}
