// SPDX-License-Identifier: GPL-3.0-or-later
// Every control of the pages a user can see, drawn at the window's fixed
// size in the fonts this machine has: no caption or current item is wider
// than its control, no two visible controls overlap, and none reaches
// outside its parent.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "main/tform1.h"
#include "stored_module.h"
#include "ui_tform1.h"

namespace {

std::string Name(const QWidget* w) { return w->objectName().toStdString(); }

// Problems found on the controls below `root` as they show now.
std::vector<std::string> LayoutProblems(QWidget* root) {
  std::vector<std::string> problems;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) {
      continue;
    }
    const QFontMetrics metrics(w->font());
    int needed = 0;
    QString shown;
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
      needed = check->sizeHint().width();
      shown = check->text();
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      needed = radio->sizeHint().width();
      shown = radio->text();
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      shown = button->text().remove('&');
      needed = metrics.horizontalAdvance(shown) + 8;  // the button's frame and margins
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      if (!label->wordWrap() && label->pixmap().isNull()) {
        shown = label->text();
        needed = metrics.horizontalAdvance(shown);
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // What the style needs around the current item: frame, margins, arrow.
      shown = combo->currentText();
      QStyleOptionComboBox option;
      option.initFrom(combo);
      option.editable = combo->isEditable();
      option.currentText = shown;
      const QSize text(metrics.horizontalAdvance(shown), metrics.height());
      needed = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width();
    }
    if (needed > w->width()) {
      problems.push_back(Name(w) + " (\"" + shown.toStdString() + "\") needs " +
                         std::to_string(needed) + " px, has " + std::to_string(w->width()));
    }
    QWidget* parent = w->parentWidget();
    if (parent && parent != root->window() && !parent->rect().contains(w->geometry())) {
      problems.push_back(Name(w) + " reaches outside " + Name(parent));
    }
    if (!parent) continue;
    for (QObject* other : parent->children()) {
      auto* sibling = qobject_cast<QWidget*>(other);
      if (!sibling || sibling <= w || !sibling->isVisible() || sibling->objectName().isEmpty() ||
          sibling->objectName().startsWith("qt_") || sibling->isWindow()) {
        continue;
      }
      if (w->geometry().intersects(sibling->geometry())) {
        problems.push_back(Name(w) + " overlaps " + Name(sibling));
      }
    }
  }
  return problems;
}

class LayoutTest : public WindowWithModule {};

TEST_F(LayoutTest, VisibleControlsFitTheirCaptionsAndDoNotOverlap) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  struct View {
    const char* name;
    std::function<void()> show;
    QWidget* page;
  };
  const View views[] = {
      {"Simple Settings",
       [&] {
         ui_.PageControl1->setCurrentWidget(ui_.Settings);
         ui_.PageControl2->setCurrentWidget(ui_.TabSheet5);
       },
       ui_.TabSheet5},
      {"Advanced Settings", [&] { ui_.PageControl2->setCurrentWidget(ui_.TabSheet6); },
       ui_.TabSheet6},
      {"Communication Mode", [&] { ui_.PageControl1->setCurrentWidget(ui_.TabSheet2); },
       ui_.TabSheet2},
      {"Communication Mode, echo with a four-digit count",
       [&] {
         ui_.CheckBox4->setChecked(true);
         ui_.Label69->setText("9999");
       },
       ui_.TabSheet2},
  };
  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    view.show();
    QTest::qWait(0);  // let the layouts settle
    const auto problems = LayoutProblems(view.page);
    std::string all;
    for (const std::string& p : problems) all += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << all;
  }
}

// The lists build their drop-downs when first needed, not while the window
// is built: each still measures itself, places its edit box and shows its
// drop-down in its own font as after a font change.
TEST_F(LayoutTest, ListsEndAsAFontChangeLeavesThem) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  const QList<QComboBox*> lists = form_.findChildren<QComboBox*>();
  ASSERT_GT(lists.size(), 30);
  for (QComboBox* list : lists) {
    SCOPED_TRACE(Name(list));
    const QSize size = list->sizeHint(), least = list->minimumSizeHint();
    const QRect edit = list->lineEdit() ? list->lineEdit()->geometry() : QRect();
    EXPECT_EQ(list->view()->font(), list->font());
    QEvent fontChange(QEvent::FontChange);
    QCoreApplication::sendEvent(list, &fontChange);
    EXPECT_EQ(list->sizeHint(), size);
    EXPECT_EQ(list->minimumSizeHint(), least);
    if (list->lineEdit()) {
      EXPECT_EQ(list->lineEdit()->geometry(), edit);
    }
  }
}

}  // namespace
