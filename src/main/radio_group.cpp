// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

// The button group and layout are children of the box, which owns and deletes them.
RadioGroup::RadioGroup(QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(8, 4, 8, 4);
  layout_->setSpacing(0);
  // idClicked fires on clicks, including Click(), but not on setChecked. So setItemIndex never
  // emits Clicked.
  connect(buttons_, &QButtonGroup::idClicked, this, [this] { emit Clicked(); });
}

void RadioGroup::setItems(const QStringList& items) {
  // The chosen item stays chosen; the form description may choose it
  // before it names the items.
  const int chosen = buttons_->checkedButton() ? ItemIndex() : requestedIndex_;
  // Each old button leaves the group before it is deleted.
  for (QAbstractButton* button : buttons_->buttons()) {
    buttons_->removeButton(button);
    delete button;
  }
  items_ = items;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    // Ids are the item indexes, so checkedId() equals ItemIndex.
    buttons_->addButton(button, i);
    layout_->addWidget(button);
  }
  setItemIndex(chosen);
}

// checkedId() gives -1 when no button is checked.
int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
  requestedIndex_ = index;
  // An index with no button clears the selection but stays in requestedIndex_. For example,
  // itemIndex 2 set before three items exist is checked when setItems builds them.
  if (QAbstractButton* button = buttons_->button(index)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = buttons_->checkedButton()) {
    buttons_->setExclusive(false);  // an exclusive group cannot be cleared otherwise
    checked->setChecked(false);
    buttons_->setExclusive(true);
  }
}

QString RadioGroup::ItemText() const {
  const int index = ItemIndex();
  // With no selection (-1) the text is empty.
  return index >= 0 ? items_[index] : QString();
}

void RadioGroup::Click(int index) {
  // An index with no button does nothing.
  if (QAbstractButton* button = buttons_->button(index)) button->click();
}
