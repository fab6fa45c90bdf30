// SPDX-License-Identifier: GPL-3.0-or-later
// LogView: a read-only log whose model is its exact text: the bytes as
// logged (CR LF, lone CR or LF, tabs and other control bytes). It shows
// line breaks as lines and other control bytes as their hex value in a
// muted colour, as TextMemo does, but keeps the text only once, as bytes,
// beside the start of each line, and lays out only the lines in view: a log
// of tens of MB costs little more than its bytes, and an append costs the
// same at any length. Each line start is one 32-bit offset and each time
// stamp 8 bytes for a burst of lines, so the log holds at most 4 GiB: an
// append that would pass that starts the log anew.
//
// Appends change the model at once (Text(), LineCount(), the caret, what
// the accessors report); the view follows on the next frame, at most 60
// times a second and only while it is visible, laying out again only the
// lines that changed. LayOutNow() does the pending frame at once.
//
// Positions (caret, selection) are offsets into Text(). The view scrolls by
// whole lines; a line wider than the view wraps. A line that goes on without
// a break (a stream that never sends one) is shown in rows of at most
// kLongestShownLine bytes, so that an append never lays out more than that.
//
// Time stamps (off by default): the time each line arrived, in a muted
// colour in a column to the left of the text. They are not part of the
// text: Text(), SelectedText(), Copy and the accessible text leave them out.
//
// Received bytes as hex (off by default): bytes the owner appended as
// received (AppendReceived) show as "4F 4B 0D 0A" with their printable
// text beside ("OK.."), their line breaks included, on the line they
// start. Like the stamps, this changes only the view: Text(),
// SelectedText(), Copy and the accessible text keep the bytes as text.
//
// Assistive technology reads the text, caret and selection as it shows
// (LogViewAccessible); its offsets count the characters of ShownText().
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTextLayout>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QMenu;

class LogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  static constexpr size_t kLongestShownLine = 8192;
  // The longest log: line starts are 32-bit offsets.
  static constexpr size_t kLongestText = UINT32_MAX;
  // The view repaints at most once a frame.
  static constexpr int kFrameMs = 16;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // Adds the bytes at the end, nothing else.
  void Append(const std::string& bytes);
  // Adds `before`, `received` and `after` at the end; `received` are bytes
  // from the line, which the hex view shows as hex.
  void AppendReceived(const std::string& before, const std::string& received,
                      const std::string& after);
  void Clear();
  // Lines as a list of lines counts them: each line break (CR LF, a lone CR
  // or LF) ends one, and a last line without a break counts too.
  int LineCount() const;
  // Puts the caret at the end and brings the end into view (on the next
  // frame, so that many appends cost one layout).
  void MoveCaretToEnd();
  // The pending frame now: the scroll range, the end brought into view,
  // the repaint asked for and assistive technology told.
  void LayOutNow();
  // Whether a frame is pending (the model changed since the last one).
  bool FramePending() const { return framePending_; }

  size_t Caret() const { return caret_; }
  size_t SelectionStart() const { return std::min(anchor_, caret_); }
  size_t SelectionEnd() const { return std::max(anchor_, caret_); }
  // Selects from `anchor` to `caret` (clamped to the text) and shows the caret.
  void Select(size_t anchor, size_t caret);
  void SelectAll();
  void Copy() const;
  // The selection as shown: control bytes as "<06>", line breaks as "\n".
  QString SelectedText() const;
  // The whole text as shown, as SelectedText() shows it.
  QString ShownText() const;
  // The line that holds `position` as it is drawn: control bytes as "<06>",
  // and in the hex view received bytes as hex with their text beside.
  QString DrawnLine(size_t position) const;
  // Selects the next place of `text` after the selection (or, backward, the
  // last one before it), ignoring case; false when there is none that way.
  // A caret with nothing selected at the end (at the start, going back)
  // searches from the other end.
  bool Find(const QString& text, bool backward);
  enum class FindOutcome { Found, WentRound, NotFound };
  // As Find; when there is none that way and `goRound`, the same from the
  // other end up to where the search began (WentRound). Each byte of the
  // log is searched once, by a fast matcher (folded_search.h).
  FindOutcome FindAround(const QString& text, bool backward, bool goRound = true);
  // "Copy" and "Select All": the menu a right click opens, unless the
  // owner makes its own from it.
  QMenu* CreateStandardContextMenu();

  void SetTabStopDistance(qreal distance);
  // Where the character at `position` starts, in viewport coordinates; an
  // empty rectangle when it is not in view.
  QRect PositionRect(size_t position);
  // The position nearest to a point of the viewport.
  size_t PositionAtPoint(const QPoint& point) { return PositionAt(point); }
  // The colour the character at `position` is drawn in.
  QColor ColorAt(size_t position) const;
  // How a control byte shows: "<06>".
  static QString ControlText(unsigned char byte);

  void ShowReceivedAsHex(bool shown);
  // In the hex view, each received piece starts a line of its own (a
  // window that holds nothing but received text, without line ends of
  // its own between the pieces).
  void StartLineAtEachReceipt(bool start) { lineAtEachReceipt_ = start; }

  void ShowTimeStamps(bool shown);
  bool TimeStampsShown() const { return stampsShown_; }
  // The time stamp beside the line holding `position` ("14:03:27.512"), ""
  // where none shows (an empty line, the next row of a long line).
  QString TimeStampAt(size_t position) const;

  // Where the byte at `position` starts in ShownText(), and back.
  int ShownOffsetOf(size_t position) const;
  size_t PositionOfShown(int offset) const;

 signals:
  void Changed();
  void DoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // One line as drawn: its characters, the byte each one shows (one more
  // entry for the end of the line) and the runs drawn muted.
  struct ShownLine {
    QString text;
    std::vector<size_t> byteOf;
    QVector<QTextLayout::FormatRange> muted;
  };
  struct LaidOutLine {
    ShownLine shown;
    QTextLayout layout;
  };

  // Lines as shown: a line break ends one, and so does a line's
  // kLongestShownLine-th byte.
  using Offset = uint32_t;  // a place in Text(): the log holds at most kLongestText bytes
  using Piece = std::pair<Offset, Offset>;
  size_t LineStart(int line) const { return lineStarts_[static_cast<size_t>(line)]; }
  size_t LineEnd(int line) const;  // before its line break, if it has one
  int LineOf(size_t position) const;
  ShownLine Shown(int line) const;
  void LayOut(QTextLayout& layout, const ShownLine& shown) const;
  qreal LineHeight(int line) const;
  // A line laid out, kept while its text, the width and the font stay (the
  // lines in view: a frame lays out again only what changed).
  const LaidOutLine& LaidOut(int line) const;
  void ForgetLayout(int line);
  void ForgetLayouts();
  void KeepLayoutsOf(int first, int last) const;
  void NoteLineBreaks(size_t from);
  void AppendMarked(const std::string& bytes, size_t receivedFrom, size_t receivedTo);
  // The received piece that holds the byte at `position`, if any.
  const Piece* ReceivedAt(size_t position) const;
  // Whether the line break at `position` ends a line as shown (in the hex
  // view, a received one does not).
  bool EndsLine(size_t position) const;
  void ScheduleLayout();
  void Frame();
  int PageTopFor(int bottom, int highest) const;
  void UpdateScrollRange();
  void ShowPosition(size_t position);
  size_t PositionAt(const QPoint& point);
  int TextWidth() const;
  int TextLeft() const;  // where the text starts, right of the time stamps
  void NoteArrival(size_t lineStart);
  void TellAssistiveTechnology(size_t from);

  std::string text_;
  std::vector<Offset> lineStarts_{0};
  int lineBreaks_ = 0;  // CR LF, a lone CR or LF: one each
  // Heights of lines laid out to find the last page, while the width, font
  // and text of each stay the same: an append lays out only its own line.
  mutable QHash<int, qreal> heights_;
  mutable std::unordered_map<int, std::unique_ptr<LaidOutLine>> laidOut_;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  qreal tabStop_ = 80;
  QTimer frame_;              // single shot: the next frame
  QElapsedTimer sinceFrame_;  // since the last frame
  bool framePending_ = false;
  bool scrollToEnd_ = false;
  // Assistive technology is told once a frame: the bytes from here on were
  // added since (npos: none).
  size_t accessibleFrom_ = std::string::npos;
  bool accessibleCaretMoved_ = false;

  // When lines arrived: each entry holds for its line and the ones after it
  // up to the next entry, so a burst of lines in one millisecond costs one.
  // Its time is milliseconds after a base: the bases list, in order, the
  // first entry each holds for (a new one every 49 days of a log's life).
  struct Arrival {
    Offset start;  // of the line; lines as shown change with the hex view
    uint32_t msecsAfterBase;
  };
  struct StampBase {
    size_t firstArrival;
    qint64 msecsSinceEpoch;
  };
  std::vector<Arrival> arrivals_;
  std::vector<StampBase> stampBases_;
  qint64 ArrivalMsecs(size_t arrival) const;
  void StartArrivals();
  bool stampsShown_ = false;
  // The received pieces, [from, to) in Text(), in order.
  std::vector<Piece> received_;
  bool hexShown_ = false;
  bool lineAtEachReceipt_ = false;
  // ShownOffsetOf's count so far: offsets asked for in order cost only the
  // bytes between them.
  mutable size_t shownCountedTo_ = 0;
  mutable size_t shownCount_ = 0;
};
