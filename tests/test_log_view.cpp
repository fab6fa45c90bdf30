// SPDX-License-Identifier: GPL-3.0-or-later
// The activity log's view: its exact text arriving in pieces, selection and
// copy with the mouse and keys, and following the end of a long log.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QTime>
#include <string>

#include "main/log_view.h"
#include "wait.h"

namespace {

struct PiecesCase {
  const char* name;
  std::string text;
  int lines;          // as a list of lines counts them
  std::string shown;  // as the view shows it
};

// However the bytes are cut into appends (a CR LF split between two, say),
// the view counts and shows the same lines as for the whole text at once.
TEST(LogViewTest, TextArrivingInPiecesShowsAsWhole) {
  const PiecesCase cases[] = {
      {"empty", "", 0, ""},
      {"crlf", "SENT:\t\tACK\r\nRECEIVED:\tOK\r\n", 2, "SENT:\t\tACK\nRECEIVED:\tOK\n"},
      {"lone cr and lf", "a\rb\nc", 3, "a\nb\nc"},
      {"cr before crlf", "a\r\r\nb", 3, "a\n\nb"},
      {"lf before cr", "a\n\rb", 3, "a\n\nb"},
      {"control bytes", std::string("\x01x\x7f\0y", 5), 1, "<01>x<7F><00>y"},
      {"latin-1", "\xe4\xb5\r\n", 1, "\u00e4\u00b5\n"},
      {"longer than a row", std::string(20000, 'y') + "\r\nz", 2, std::string(20000, 'y') + "\nz"},
  };
  for (const PiecesCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogView whole, pieces;
    whole.SetText(c.text);
    for (const char byte : c.text) pieces.Append(std::string(1, byte));
    for (LogView* view : {&whole, &pieces}) {
      EXPECT_EQ(view->Text(), c.text);
      EXPECT_EQ(view->LineCount(), c.lines);
      EXPECT_EQ(view->ShownText(), QString::fromStdString(c.shown));
    }
  }
}

class ShownLogViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(300, 200);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }
  QPoint Middle(size_t position) { return view_.PositionRect(position).center(); }

  LogView view_;
};

TEST_F(ShownLogViewTest, MouseDragSelectsAndCopyGivesWhatIsShown) {
  view_.SetText(
      "SENT:\t\tA\x06"
      "B\r\nnext line\r\n");
  const size_t a = 7, n = 12;  // "A" on the first line, "n" of "next"
  ASSERT_TRUE(view_.PositionRect(a).isValid());
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {},
                    view_.PositionRect(a).topLeft() + QPoint(0, 2));
  QTest::mouseMove(view_.viewport(), view_.PositionRect(n + 4).topLeft() + QPoint(0, 2));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {},
                      view_.PositionRect(n + 4).topLeft() + QPoint(0, 2));
  EXPECT_EQ(view_.SelectionStart(), a);
  EXPECT_EQ(view_.SelectionEnd(), n + 4);
  QTest::keySequence(&view_, QKeySequence::Copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "A<06>B\nnext");

  QTest::keySequence(&view_, QKeySequence::SelectAll);
  EXPECT_EQ(view_.SelectionStart(), 0u);
  EXPECT_EQ(view_.SelectionEnd(), view_.Text().size());
  // A click without shift starts again where it lands.
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, Middle(n));
  EXPECT_EQ(view_.SelectionEnd() - view_.SelectionStart(), 0u);
}

TEST_F(ShownLogViewTest, FollowingBringsTheEndOfALongLogIntoViewAndLongLinesWrap) {
  std::string log;
  for (int i = 0; i < 5000; ++i) log += "SENT:\t\tQX_CMD#C" + std::to_string(i) + "\r\n";
  view_.SetText(log);
  const std::string wide(100, 'w');
  view_.Append(wide);  // one line far wider than the view
  view_.MoveCaretToEnd();
  EXPECT_EQ(view_.Caret(), view_.Text().size());
  ASSERT_TRUE(WaitFor([&] { return view_.PositionRect(view_.Text().size()).isValid(); }));
  const QRect start = view_.PositionRect(log.size());
  const QRect end = view_.PositionRect(view_.Text().size());
  EXPECT_GT(end.top(), start.top());  // wrapped onto further rows
  EXPECT_LE(end.bottom(), view_.viewport()->height());
  EXPECT_FALSE(view_.PositionRect(0).isValid());  // the start is far above

  // A stream without line breaks is one line, shown to its end.
  const std::string stream(3 * LogView::kLongestShownLine + 5, 's');
  view_.Append(stream);
  view_.MoveCaretToEnd();
  EXPECT_EQ(view_.LineCount(), 5001);
  ASSERT_TRUE(WaitFor([&] { return view_.PositionRect(view_.Text().size()).isValid(); }));

  // Scrolling to the top shows the first line at the top.
  view_.verticalScrollBar()->setValue(0);
  EXPECT_EQ(view_.PositionRect(0).top(), 4);
  EXPECT_FALSE(view_.PositionRect(view_.Text().size()).isValid());
}

// Assistive technology reads the log as it shows: the same text, with the
// caret and the selection at the same characters, and may move them.
TEST_F(ShownLogViewTest, AssistiveTechnologyReadsTheTextCaretAndSelectionAsShown) {
  view_.SetText(
      "SENT:\t\tA\x06"
      "B\r\nnext line\r\n");
  QAccessibleInterface* log = QAccessible::queryAccessibleInterface(&view_);
  ASSERT_TRUE(log);
  QAccessibleTextInterface* text = log->textInterface();
  ASSERT_TRUE(text);
  EXPECT_TRUE(log->state().readOnly);
  EXPECT_EQ(text->characterCount(), view_.ShownText().size());
  EXPECT_EQ(text->text(0, text->characterCount()), view_.ShownText());

  view_.Select(7, 16);  // bytes "A", 0x06, "B", CR LF, "next"
  int start = -1, end = -1;
  ASSERT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(text->text(start, end), view_.SelectedText());
  EXPECT_EQ(text->text(start, end), "A<06>B\nnext");
  EXPECT_EQ(text->cursorPosition(), end);

  const int next = static_cast<int>(view_.ShownText().indexOf("next"));
  text->setSelection(0, next, next + 4);
  EXPECT_EQ(view_.SelectedText(), "next");
  text->setCursorPosition(9);  // inside "<06>": the byte it shows
  EXPECT_EQ(view_.Caret(), 8u);
  EXPECT_EQ(text->selectionCount(), 0);

  view_.Append("RECEIVED:\t\x15\r\n");
  EXPECT_EQ(text->text(0, text->characterCount()), view_.ShownText());
  const QRect shown = text->characterRect(next);
  ASSERT_TRUE(shown.isValid());
  EXPECT_EQ(text->offsetAtPoint(shown.center()), next);
}

// Appends change the model at once; the view follows on a frame of its own,
// and a line it keeps laid out is laid out again once it grows.
TEST_F(ShownLogViewTest, AppendsChangeTheTextAtOnceAndTheViewOnTheNextFrame) {
  std::string log;
  for (int i = 0; i < 300; ++i) {
    const std::string line = "RECEIVED:\tline " + std::to_string(i) + "\r\n";
    log += line;
    view_.Append(line);
    view_.MoveCaretToEnd();
  }
  EXPECT_EQ(view_.Text(), log);
  EXPECT_EQ(view_.LineCount(), 300);
  EXPECT_EQ(view_.Caret(), log.size());
  EXPECT_TRUE(view_.FramePending());
  ASSERT_TRUE(WaitFor([&] { return !view_.FramePending(); }));
  const QScrollBar* bar = view_.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  view_.viewport()->repaint();  // the lines in view laid out and kept

  view_.Append("RECEIVED:\tgrows");
  view_.LayOutNow();
  const QRect before = view_.PositionRect(view_.Text().size());
  ASSERT_TRUE(before.isValid());
  view_.Append(" on the same line");
  view_.LayOutNow();
  const QRect after = view_.PositionRect(view_.Text().size());
  // The end moved on in reading order: further right on its row, or on a
  // later row where the grown line wraps (fonts differ between platforms).
  ASSERT_TRUE(after.isValid());
  EXPECT_TRUE(after.top() > before.top() ||
              (after.top() == before.top() && after.left() > before.left()))
      << "before " << before.left() << "," << before.top() << " after " << after.left() << ","
      << after.top();
}

// A hidden log does no frames: what came meanwhile is laid out as it
// shows, before its first paint, the end in view if it follows the end.
TEST(LogViewTest, AHiddenLogLaysOutWhenItShows) {
  LogView view;
  view.resize(300, 200);
  for (int i = 0; i < 500; ++i) view.Append("SENT:\t\tQX_CMD#C" + std::to_string(i) + "\r\n");
  view.MoveCaretToEnd();
  QCoreApplication::processEvents();
  EXPECT_TRUE(view.FramePending());
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);  // not laid out yet
  view.show();
  EXPECT_FALSE(view.FramePending());
  EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

// Time stamps stand beside each line that arrived, never inside the text:
// the text moves right, and what is shown, selected and copied stays.
TEST_F(ShownLogViewTest, TimeStampsStandBesideEachLineAndLeaveTheTextAlone) {
  const std::string longLine(LogView::kLongestShownLine + 10, 'w');
  const QTime before = QTime::currentTime();
  view_.Append("SENT:\t\tQX_CMD#C3\r");
  view_.Append("\n" + longLine + "\r\nRECEIVED:\t");
  const QTime after = QTime::currentTime();
  const QString shown = view_.ShownText();
  const int left = view_.PositionRect(0).left();

  view_.ShowTimeStamps(true);
  ASSERT_TRUE(WaitFor([&] { return view_.PositionRect(0).left() > left; }));
  EXPECT_GT(view_.PositionRect(0).left(),
            left + view_.fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")));
  const size_t wide = std::string("SENT:\t\tQX_CMD#C3\r\n").size();
  const size_t received = view_.Text().size() - std::string("RECEIVED:\t").size();
  for (const size_t position : {size_t{0}, wide, received}) {
    const QTime stamp = QTime::fromString(view_.TimeStampAt(position), "hh:mm:ss.zzz");
    ASSERT_TRUE(stamp.isValid()) << position;
    if (before <= after) {  // not across midnight
      EXPECT_GE(stamp, before.addMSecs(-before.msec()));
      EXPECT_LE(stamp, after);
    }
  }
  EXPECT_EQ(view_.TimeStampAt(wide + LogView::kLongestShownLine), "");  // the same line's next row
  view_.Append("ACK\r\n\r\n");
  EXPECT_EQ(view_.TimeStampAt(view_.Text().size() - 2), "");  // an empty line
  EXPECT_EQ(view_.TimeStampAt(view_.Text().size()), "");      // nothing has arrived on it yet
  EXPECT_EQ(view_.ShownText(), shown + "ACK\n\n");
  view_.SelectAll();
  EXPECT_EQ(view_.SelectedText(), view_.ShownText());

  view_.ShowTimeStamps(false);
  ASSERT_TRUE(WaitFor([&] { return view_.PositionRect(0).left() == left; }));
}

}  // namespace
