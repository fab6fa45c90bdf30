// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/hex_view_item.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>

#include "common/message_boxes.h"
#include "main/log_view.h"
#include "main/module_text.h"
#include "main/status_display.h"
#include "serial/settings_store.h"

namespace {
// This is the key in the settings store's group. "1" means ticked; any other value, or none,
// leaves the item off.
constexpr const char* kStoredName = "ReceivedAsHex";
}  // namespace

HexViewItem::HexViewItem(QMenu& viewMenu, std::vector<LogView*> views, QWidget& sendPage,
                         QWidget& sendBox)
    : views_(std::move(views)) {
  item_ = viewMenu.addAction(QStringLiteral("Show Received Bytes As &Hex"));
  item_->setObjectName(QStringLiteral("ReceivedAsHex1"));
  item_->setCheckable(true);
  item_->setChecked(PortSettingsStore(StatusDisplay::kStoreKey).ReadString(kStoredName) == "1");
  // The stored choice is applied to every view at start, so the views match the tick before any
  // click.
  for (LogView* view : views_) view->ShowReceivedAsHex(item_->isChecked());
  QObject::connect(item_, &QAction::triggered, item_, [this] { Guarded([this] { ItemClick(); }); });

  escapes_ = new QCheckBox(QStringLiteral("He&x escapes (\\xNN)"), &sendPage);
  escapes_->setObjectName(QStringLiteral("HexEscapesBox"));
  escapes_->setToolTip(QStringLiteral(
      "Ticked, \\x and two hex digits in the text send that byte (\\x0D is CR), and \\\\ "
      "a backslash."));
  // Above the right end of the text box, level with its caption.
  const QRect box = sendBox.geometry();
  const QSize size = escapes_->sizeHint();
  // The box is placed by hand, once, with no layout. QRect::right() is left + width - 1, so
  // right() + 1 - width lines up the right edges, and the box's bottom sits 2 pixels above the
  // text box's top.
  escapes_->setGeometry(box.right() + 1 - size.width(), box.top() - size.height() - 2, size.width(),
                        size.height());
  // Tab moves from the text box straight to the escapes box.
  QWidget::setTabOrder(&sendBox, escapes_);
}

std::string HexViewItem::Bytes(const QString& typed) const {
  // Errors from either conversion are not caught here; they reach the caller.
  return escapes_->isChecked() ? ModuleTextWithEscapes(typed) : ModuleText(typed);
}

void HexViewItem::ItemClick() {
  // The views change first, so if the write below fails the choice still holds for this run. Only
  // keeping it for the next start fails, and the warning says so.
  for (LogView* view : views_) view->ShowReceivedAsHex(item_->isChecked());
  const std::string why = PortSettingsStore(StatusDisplay::kStoreKey)
                              .WriteAll({{kStoredName, item_->isChecked() ? "1" : "0"}});
  if (!why.empty()) {
    Boxes().Show("Show Received Bytes As Hex",
                 "The choice will not be kept for the next start: " + why + ".", BoxIcon::Warning,
                 BoxButtons::Ok);
  }
}
