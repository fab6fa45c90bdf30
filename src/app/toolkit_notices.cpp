// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/toolkit_notices.h"

#include <QString>
#include <QtGlobal>

namespace {

// The handler in place before the filter went in, to which the filter passes every other message;
// once it is set, QuietenToolkitNotices returns at once.
QtMessageHandler previousHandler = nullptr;

void FilteredHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The XDG_RUNTIME_DIR notice stops here, and nothing else does.
  if (IsQuietToolkitNotice(message)) return;
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

bool IsQuietToolkitNotice(const QString& message) {
  return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void QuietenToolkitNotices() {
  if (previousHandler) return;  // installed already
  previousHandler = qInstallMessageHandler(FilteredHandler);
}
