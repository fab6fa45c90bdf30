// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/modal_dialogs.h"

#include <QDialog>

namespace {

class ExecDialogs final : public ModalDialogs {
 public:
  int Exec(QDialog& dialog) override { return dialog.exec(); }
};

ExecDialogs fallback;
ModalDialogs* installed = nullptr;  // main thread only

}  // namespace

// The installed seam when there is one, else the file's ExecDialogs, which runs the dialog's own
// exec loop.
ModalDialogs& Dialogs() { return installed ? *installed : fallback; }

ModalDialogs* InstallModalDialogs(ModalDialogs* dialogs) {
  // The previous one goes back so a test can restore it afterwards.
  ModalDialogs* previous = installed;
  installed = dialogs;
  return previous;
}
