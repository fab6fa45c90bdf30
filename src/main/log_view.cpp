// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/log_view.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <array>

#include "common/hex_text.h"
#include "main/folded_search.h"
#include "main/log_view_accessible.h"
#include "main/text_memo.h"

namespace {

constexpr int kMargin = 4;  // around the text, as a text box has

bool IsControl(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
}

// Latin-1 case folding, for a search that ignores case.
const FoldedSearch::FoldTable& Folded() {
  static const FoldedSearch::FoldTable table = [] {
    FoldedSearch::FoldTable folded{};
    for (int i = 0; i < 256; ++i) {
      const char16_t f = QChar(static_cast<char16_t>(i)).toCaseFolded().unicode();
      folded[static_cast<size_t>(i)] = static_cast<unsigned char>(f < 256 ? f : i);
    }
    return folded;
  }();
  return table;
}

bool IsLineBreak(char byte) { return byte == '\r' || byte == '\n'; }

// How many characters the bytes from..to show as (see ShownRange).
size_t ShownLength(const std::string& text, size_t from, size_t to) {
  size_t length = 0;
  for (size_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' && i > 0 && text[i - 1] == '\r') continue;  // CR LF is one break
    length += IsControl(byte) ? static_cast<size_t>(LogView::ControlText(byte).size()) : 1;
  }
  return length;
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(1);                 // one line
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long lines wrap
  InstallLogViewAccessibility();
  StartArrivals();
  frame_.setSingleShot(true);
  connect(&frame_, &QTimer::timeout, this, &LogView::Frame);
  sinceFrame_.start();
}

void LogView::StartArrivals() {
  stampBases_.assign(1, {0, QDateTime::currentMSecsSinceEpoch()});
  arrivals_.assign(1, {0, 0});
}

void LogView::SetText(const std::string& text) {
  const bool tell = QAccessible::isActive();
  const QString before = tell ? ShownText() : QString();
  // Beyond the longest log only its end is kept.
  text_ = text.size() > kLongestText ? text.substr(text.size() - kLongestText) : text;
  received_.clear();
  StartArrivals();
  shownCountedTo_ = shownCount_ = 0;
  accessibleFrom_ = std::string::npos;
  lineStarts_.assign(1, 0);
  lineBreaks_ = 0;
  ForgetLayouts();
  NoteLineBreaks(0);
  anchor_ = caret_ = 0;
  verticalScrollBar()->setValue(0);
  ScheduleLayout();
  if (tell) {
    QAccessibleTextUpdateEvent event(this, 0, before, ShownText());
    QAccessible::updateAccessibility(&event);
  }
  emit Changed();
}

void LogView::Append(const std::string& bytes) { AppendMarked(bytes, 0, 0); }

void LogView::AppendReceived(const std::string& before, const std::string& received,
                             const std::string& after) {
  AppendMarked(before + received + after, before.size(), before.size() + received.size());
}

void LogView::AppendMarked(const std::string& bytes, size_t receivedFrom, size_t receivedTo) {
  if (bytes.empty()) return;
  if (bytes.size() > kLongestText - text_.size()) {
    // The log is full: it starts anew (a log of 4 GiB is read by other means).
    SetText(std::string());
    if (bytes.size() > kLongestText) return SetText(bytes);
  }
  const size_t from = text_.size();
  if (receivedTo > receivedFrom) {
    received_.emplace_back(static_cast<Offset>(from + receivedFrom),
                           static_cast<Offset>(from + receivedTo));
  }
  const int last = static_cast<int>(lineStarts_.size()) - 1;
  ForgetLayout(last);  // the last line grows
  // The first line that gets its first byte now, if any.
  const int firstNew = from == lineStarts_.back() ? last : last + 1;
  text_ += bytes;
  NoteLineBreaks(from);
  if (firstNew < static_cast<int>(lineStarts_.size())) NoteArrival(LineStart(firstNew));
  // Assistive technology hears of the new text with the frame that shows it.
  if (QAccessible::isActive()) accessibleFrom_ = std::min(accessibleFrom_, from);
  ScheduleLayout();
  emit Changed();
}

void LogView::Clear() { SetText(std::string()); }

int LogView::LineCount() const {
  const bool unended = !text_.empty() && text_.back() != '\r' && text_.back() != '\n';
  return lineBreaks_ + (unended ? 1 : 0);
}

void LogView::MoveCaretToEnd() {
  anchor_ = caret_ = text_.size();
  scrollToEnd_ = true;
  ScheduleLayout();
}

void LogView::Select(size_t anchor, size_t caret) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
  ShowPosition(caret_);
  viewport()->update();
  TellAssistiveTechnology(text_.size());
}

void LogView::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  viewport()->update();
  TellAssistiveTechnology(text_.size());
}

void LogView::Copy() const {
  const QString selected = SelectedText();
  if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
}

namespace {

// The bytes from..to as the view shows them, with line breaks as "\n".
QString ShownRange(const std::string& text, size_t from, size_t to) {
  QString shown;
  shown.reserve(static_cast<qsizetype>(to - from));
  for (size_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' && i > 0 && text[i - 1] == '\r') continue;  // CR LF is one break
    if (byte == '\r' || byte == '\n') {
      shown += QChar(u'\n');
    } else if (IsControl(byte)) {
      shown += LogView::ControlText(byte);
    } else {
      shown += QChar(static_cast<char16_t>(byte));  // Latin-1, the module's 8-bit text
    }
  }
  return shown;
}

}  // namespace

QString LogView::SelectedText() const {
  return ShownRange(text_, SelectionStart(), SelectionEnd());
}

QString LogView::ShownText() const { return ShownRange(text_, 0, text_.size()); }

QString LogView::DrawnLine(size_t position) const {
  return Shown(LineOf(std::min(position, text_.size()))).text;
}

int LogView::ShownOffsetOf(size_t position) const {
  position = std::min(position, text_.size());
  if (position < shownCountedTo_) shownCountedTo_ = shownCount_ = 0;  // count from the start
  shownCount_ += ShownLength(text_, shownCountedTo_, position);
  shownCountedTo_ = position;
  return static_cast<int>(shownCount_);
}

size_t LogView::PositionOfShown(int offset) const {
  size_t counted = 0;
  for (size_t i = 0; i < text_.size(); ++i) {
    const size_t length = ShownLength(text_, i, i + 1);
    if (counted + length > static_cast<size_t>(std::max(offset, 0))) return i;
    counted += length;
  }
  return text_.size();
}

// Tells assistive technology what changed: the bytes from `from` on were
// added (none when `from` is the end), and where the caret and selection are.
void LogView::TellAssistiveTechnology(size_t from) {
  from = std::min(from, accessibleFrom_);  // text added since the last frame comes first
  accessibleFrom_ = std::string::npos;
  if (!QAccessible::isActive()) return;
  if (from < text_.size()) {
    QAccessibleTextInsertEvent inserted(this, ShownOffsetOf(from),
                                        ShownRange(text_, from, text_.size()));
    QAccessible::updateAccessibility(&inserted);
  }
  QAccessibleTextCursorEvent caret(this, ShownOffsetOf(caret_));
  QAccessible::updateAccessibility(&caret);
  QAccessibleTextSelectionEvent selection(this, ShownOffsetOf(SelectionStart()),
                                          ShownOffsetOf(SelectionEnd()));
  QAccessible::updateAccessibility(&selection);
}

void LogView::ShowTimeStamps(bool shown) {
  if (stampsShown_ == shown) return;
  stampsShown_ = shown;
  ForgetLayouts();  // the text's width changes
  ScheduleLayout();
}

void LogView::ShowReceivedAsHex(bool shown) {
  if (hexShown_ == shown) return;
  hexShown_ = shown;
  // Received line breaks end lines in one view and not in the other.
  lineStarts_.assign(1, 0);
  lineBreaks_ = 0;
  ForgetLayouts();
  NoteLineBreaks(0);
  ScheduleLayout();
}

const LogView::Piece* LogView::ReceivedAt(size_t position) const {
  const auto after = std::upper_bound(received_.begin(), received_.end(), position,
                                      [](size_t p, const Piece& piece) { return p < piece.first; });
  if (after == received_.begin()) return nullptr;
  const auto& piece = *std::prev(after);
  return position < piece.second ? &piece : nullptr;
}

bool LogView::EndsLine(size_t position) const {
  return IsLineBreak(text_[position]) && !(hexShown_ && ReceivedAt(position));
}

QString LogView::TimeStampAt(size_t position) const {
  const int line = LineOf(std::min(position, text_.size()));
  const size_t start = LineStart(line);
  // No stamp for a line without text or for the next row of a long line.
  if (LineEnd(line) == start || (start > 0 && !EndsLine(start - 1))) return QString();
  const auto after = std::upper_bound(arrivals_.begin(), arrivals_.end(), start,
                                      [](size_t s, const Arrival& a) { return s < a.start; });
  // The first entry is for line 0.
  const auto arrival = static_cast<size_t>(std::prev(after) - arrivals_.begin());
  return QDateTime::fromMSecsSinceEpoch(ArrivalMsecs(arrival))
      .time()
      .toString(QStringLiteral("hh:mm:ss.zzz"));
}

qint64 LogView::ArrivalMsecs(size_t arrival) const {
  const auto after =
      std::upper_bound(stampBases_.begin(), stampBases_.end(), arrival,
                       [](size_t a, const StampBase& base) { return a < base.firstArrival; });
  return std::prev(after)->msecsSinceEpoch + arrivals_[arrival].msecsAfterBase;
}

void LogView::NoteArrival(size_t lineStart) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const qint64 last = ArrivalMsecs(arrivals_.size() - 1);
  if (last == now) return;  // the entry already holds for these lines
  const auto start = static_cast<Offset>(lineStart);
  // A clock set back counts from the base again; past 49 days a new base.
  qint64 after = now - stampBases_.back().msecsSinceEpoch;
  if (after < 0 || after > UINT32_MAX) {
    if (arrivals_.back().start == start) arrivals_.pop_back();
    stampBases_.push_back({arrivals_.size(), now});
    after = 0;
  } else if (arrivals_.back().start == start) {
    // An empty line noted before gets its first byte now.
    arrivals_.back().msecsAfterBase = static_cast<uint32_t>(after);
    return;
  }
  arrivals_.push_back({start, static_cast<uint32_t>(after)});
}

namespace {

// The text as the log's 8-bit bytes; false when a character has none.
bool NeedleOf(const QString& text, std::string* needle) {
  needle->clear();
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return false;  // the log holds 8-bit text only
    *needle += static_cast<char>(c.unicode());
  }
  return !needle->empty();
}

}  // namespace

bool LogView::Find(const QString& text, bool backward) {
  return FindAround(text, backward, false) == FindOutcome::Found;
}

LogView::FindOutcome LogView::FindAround(const QString& text, bool backward, bool goRound) {
  std::string needle;
  if (!NeedleOf(text, &needle)) return FindOutcome::NotFound;
  const FoldedSearch search(needle, Folded());
  const size_t m = needle.size();
  size_t start = SelectionStart(), end = SelectionEnd();
  // A caret with nothing selected at the end (where new text leaves it),
  // or at the start going back, has nothing before it to go round to: the
  // search starts from the other end.
  if (start == end && !backward && end == text_.size()) start = end = 0;
  if (start == end && backward && start == 0) start = end = text_.size();
  // Forward: places from the selection's end on; round: those that start
  // before it. Backward: places that start before the selection; round:
  // those that start at it or after. So no byte is searched twice.
  size_t at = backward ? (start == 0 ? FoldedSearch::npos : search.Last(text_, 0, start + m - 1))
                       : search.First(text_, end, text_.size());
  FindOutcome outcome = FindOutcome::Found;
  if (at == FoldedSearch::npos && goRound) {
    at = backward ? search.Last(text_, start, text_.size()) : search.First(text_, 0, end + m - 1);
    outcome = FindOutcome::WentRound;
  }
  if (at == FoldedSearch::npos) return FindOutcome::NotFound;
  Select(at, at + m);
  return outcome;
}

QMenu* LogView::CreateStandardContextMenu() {
  auto* menu = new QMenu(this);
  QAction* copy = menu->addAction(QStringLiteral("&Copy"), this, &LogView::Copy);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(SelectionEnd() > SelectionStart());
  QAction* all = menu->addAction(QStringLiteral("Select All"), this, &LogView::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  all->setEnabled(!text_.empty());
  return menu;
}

void LogView::SetTabStopDistance(qreal distance) {
  tabStop_ = distance;
  ForgetLayouts();
  ScheduleLayout();
}

QRect LogView::PositionRect(size_t position) {
  const int line = LineOf(position);
  qreal y = kMargin;
  for (int shown = verticalScrollBar()->value();
       shown < static_cast<int>(lineStarts_.size()) && y < viewport()->height(); ++shown) {
    const LaidOutLine& laidOut = LaidOut(shown);
    const ShownLine& text = laidOut.shown;
    const QTextLayout& layout = laidOut.layout;
    if (shown == line) {
      const size_t inLine = std::min(position, LineEnd(line)) - LineStart(line);
      const auto index = static_cast<int>(
          std::lower_bound(text.byteOf.begin(), text.byteOf.end(), inLine) - text.byteOf.begin());
      const QTextLine row = layout.lineForTextPosition(index);
      const QRectF at(TextLeft() + row.cursorToX(index), y + row.y(), 1, row.height());
      return at.toAlignedRect();
    }
    y += layout.boundingRect().height();
  }
  return QRect();
}

QColor LogView::ColorAt(size_t position) const {
  if (position < text_.size() && IsControl(static_cast<unsigned char>(text_[position]))) {
    return TextMemo::MutedColor(palette());
  }
  return palette().color(QPalette::Text);
}

QString LogView::ControlText(unsigned char byte) { return TextMemo::ControlText(byte); }

size_t LogView::LineEnd(int line) const {
  if (line + 1 >= static_cast<int>(lineStarts_.size())) return text_.size();
  const size_t next = LineStart(line + 1);
  if (!EndsLine(next - 1)) return next;  // a long line goes on in the next row
  const bool crLf =
      next >= 2 && text_[next - 1] == '\n' && EndsLine(next - 2) && text_[next - 2] == '\r';
  return next - (crLf ? 2 : 1);
}

int LogView::LineOf(size_t position) const {
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
  return static_cast<int>(after - lineStarts_.begin()) - 1;
}

LogView::ShownLine LogView::Shown(int line) const {
  ShownLine shown;
  const size_t start = LineStart(line);
  const size_t end = LineEnd(line);
  shown.text.reserve(static_cast<qsizetype>(end - start));
  shown.byteOf.reserve(end - start + 1);
  QTextCharFormat muted;
  muted.setForeground(TextMemo::MutedColor(palette()));
  for (size_t i = start; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text_[i]);
    if (hexShown_) {
      if (const auto* piece = ReceivedAt(i)) {
        // The piece's bytes on this line as hex, then as text; the text
        // beside stands for the place after them.
        const size_t to = std::min<size_t>(piece->second, end);
        QString beside;
        for (size_t j = i; j < to; ++j) {
          const auto b = static_cast<unsigned char>(text_[j]);
          shown.text += QString::fromLatin1(HexByte(b)) + QLatin1Char(' ');
          shown.byteOf.insert(shown.byteOf.end(), 3, j - start);
          beside += b >= 0x20 && b != 0x7F ? QChar(static_cast<char16_t>(b)) : QChar(u'.');
        }
        beside.prepend(QLatin1Char(' '));
        shown.muted.push_back(
            {static_cast<int>(shown.text.size()), static_cast<int>(beside.size()), muted});
        shown.text += beside;
        shown.byteOf.insert(shown.byteOf.end(), static_cast<size_t>(beside.size()), to - start);
        i = to - 1;
        continue;
      }
    }
    if (IsControl(byte)) {
      const QString control = ControlText(byte);
      shown.muted.push_back(
          {static_cast<int>(shown.text.size()), static_cast<int>(control.size()), muted});
      shown.text += control;
      shown.byteOf.insert(shown.byteOf.end(), static_cast<size_t>(control.size()), i - start);
    } else {
      shown.text += QChar(static_cast<char16_t>(byte));
      shown.byteOf.push_back(i - start);
    }
  }
  shown.byteOf.push_back(end - start);
  return shown;
}

void LogView::LayOut(QTextLayout& layout, const ShownLine& shown) const {
  layout.setText(shown.text);
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(tabStop_);
  layout.setTextOption(option);
  layout.setFormats(shown.muted);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    row.setLineWidth(TextWidth());
    row.setPosition(QPointF(0, y));
    y += row.height();
  }
  layout.endLayout();
}

qreal LogView::LineHeight(int line) const {
  if (const auto known = heights_.constFind(line); known != heights_.constEnd()) return *known;
  if (heights_.size() > 4096) heights_.clear();  // a few pages are enough to keep
  if (const auto laid = laidOut_.find(line); laid != laidOut_.end()) {
    return heights_[line] = laid->second->layout.boundingRect().height();
  }
  QTextLayout layout;
  LayOut(layout, Shown(line));
  return heights_[line] = layout.boundingRect().height();
}

const LogView::LaidOutLine& LogView::LaidOut(int line) const {
  // Lines asked for between paints (a hidden view scrolled) stay bounded.
  if (laidOut_.size() > 1024 && laidOut_.count(line) == 0) laidOut_.clear();
  std::unique_ptr<LaidOutLine>& laid = laidOut_[line];
  if (!laid) {
    laid = std::make_unique<LaidOutLine>();
    laid->shown = Shown(line);
    LayOut(laid->layout, laid->shown);
  }
  return *laid;
}

void LogView::ForgetLayout(int line) {
  heights_.remove(line);
  laidOut_.erase(line);
}

void LogView::ForgetLayouts() {
  heights_.clear();
  laidOut_.clear();
}

void LogView::KeepLayoutsOf(int first, int last) const {
  for (auto laid = laidOut_.begin(); laid != laidOut_.end();) {
    laid = laid->first < first || laid->first > last ? laidOut_.erase(laid) : std::next(laid);
  }
}

void LogView::NoteLineBreaks(size_t from) {
  auto piece = std::lower_bound(received_.begin(), received_.end(), from,
                                [](const Piece& p, size_t at) { return p.second <= at; });
  auto startLine = [this](size_t at) { lineStarts_.push_back(static_cast<Offset>(at)); };
  for (size_t i = from; i < text_.size(); ++i) {
    while (piece != received_.end() && piece->second <= i) ++piece;
    const bool hex = hexShown_ && piece != received_.end() && piece->first <= i;
    if (hex && lineAtEachReceipt_ && piece->first == i && i != lineStarts_.back()) startLine(i);
    const char c = text_[i];
    const bool crLf = c == '\n' && i > 0 && text_[i - 1] == '\r';
    if (IsLineBreak(c) && !crLf) ++lineBreaks_;  // CR LF counts once
    if (hex) {
      // A received line break shows as hex on the line it came on.
      if (i - lineStarts_.back() >= kLongestShownLine) startLine(i);
    } else if (crLf && lineStarts_.back() == i) {
      lineStarts_.back() = static_cast<Offset>(i + 1);  // the LF completes the CR's line break
    } else if (IsLineBreak(c)) {
      startLine(i + 1);
    } else if (i - lineStarts_.back() >= kLongestShownLine) {
      startLine(i);  // a long line's next row starts with this byte
    }
  }
}

// The next frame comes a frame after the last one, or at once when that
// has passed: appends in between cost one layout and one paint. A hidden
// view waits until it shows.
void LogView::ScheduleLayout() {
  framePending_ = true;
  if (!isVisible() || frame_.isActive()) return;
  const qint64 wait = kFrameMs - sinceFrame_.elapsed();
  frame_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void LogView::Frame() {
  frame_.stop();
  framePending_ = false;
  sinceFrame_.restart();
  UpdateScrollRange();
  viewport()->update();
  if (accessibleFrom_ != std::string::npos) TellAssistiveTechnology(accessibleFrom_);
}

void LogView::LayOutNow() { Frame(); }

// The highest line, not above `highest`, from which the lines down to
// `bottom` all fit in the view.
int LogView::PageTopFor(int bottom, int highest) const {
  const qreal page = viewport()->height() - 2 * kMargin;
  int top = bottom;
  qreal filled = LineHeight(bottom);
  while (top > highest) {
    const qreal above = LineHeight(top - 1);
    if (filled + above > page) break;
    filled += above;
    --top;
  }
  return top;
}

// The scroll bar runs from the first line to the first line of the last
// page, so that the end shows at the bottom; lines are laid out from the
// end only until the page is full.
void LogView::UpdateScrollRange() {
  const int last = static_cast<int>(lineStarts_.size()) - 1;
  const int top = PageTopFor(last, 0);
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, top);
  bar->setPageStep(last - top + 1);
  if (scrollToEnd_) bar->setValue(top);
  scrollToEnd_ = false;
}

void LogView::ShowPosition(size_t position) {
  UpdateScrollRange();
  const int line = LineOf(position);
  QScrollBar* bar = verticalScrollBar();
  if (line < bar->value()) {
    bar->setValue(line);
    return;
  }
  const int top = PageTopFor(line, bar->value());
  if (top > bar->value()) bar->setValue(top);
}

size_t LogView::PositionAt(const QPoint& point) {
  qreal y = kMargin;
  const int last = static_cast<int>(lineStarts_.size()) - 1;
  for (int line = verticalScrollBar()->value(); line <= last; ++line) {
    const LaidOutLine& laidOut = LaidOut(line);
    const ShownLine& shown = laidOut.shown;
    const QTextLayout& layout = laidOut.layout;
    const qreal height = layout.boundingRect().height();
    if (point.y() < y + height || line == last || y + height >= viewport()->height()) {
      for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine row = layout.lineAt(i);
        if (point.y() - y < row.y() + row.height() || i + 1 == layout.lineCount()) {
          const int index = row.xToCursor(point.x() - TextLeft());
          return LineStart(line) + shown.byteOf[static_cast<size_t>(index)];
        }
      }
    }
    y += height;
  }
  return text_.size();
}

int LogView::TextLeft() const {
  if (!stampsShown_) return kMargin;
  return kMargin + fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000  "));
}

int LogView::TextWidth() const { return std::max(1, viewport()->width() - kMargin - TextLeft()); }

void LogView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  QTextLayout::FormatRange selected;
  selected.format.setBackground(palette().brush(QPalette::Highlight));
  selected.format.setForeground(palette().brush(QPalette::HighlightedText));
  qreal y = kMargin;
  const int lines = static_cast<int>(lineStarts_.size());
  const int first = verticalScrollBar()->value();
  int line = first;
  for (; line < lines && y < viewport()->height(); ++line) {
    const LaidOutLine& laidOut = LaidOut(line);
    const ShownLine& shown = laidOut.shown;
    const QTextLayout& layout = laidOut.layout;
    QVector<QTextLayout::FormatRange> selections;
    const size_t start = LineStart(line);
    const size_t from = std::max(SelectionStart(), start);
    const size_t to = std::min(SelectionEnd(), LineEnd(line));
    if (from < to) {
      auto index = [&](size_t at) {
        return static_cast<int>(
            std::lower_bound(shown.byteOf.begin(), shown.byteOf.end(), at - start) -
            shown.byteOf.begin());
      };
      selected.start = index(from);
      selected.length = index(to) - selected.start;
      selections.push_back(selected);
    }
    layout.draw(&painter, QPointF(TextLeft(), y), selections);
    if (stampsShown_) {
      const QString stamp = TimeStampAt(start);
      if (!stamp.isEmpty()) {
        painter.save();
        painter.setPen(TextMemo::MutedColor(palette()));
        painter.drawText(QPointF(kMargin, y + fontMetrics().ascent()), stamp);
        painter.restore();
      }
    }
    y += layout.boundingRect().height();
  }
  KeepLayoutsOf(first, line - 1);  // the lines in view, for the next frame
}

void LogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) ForgetLayouts();
  // A view that showed the end still does once its lines wrap anew (the
  // scroll bar appearing narrows them).
  const QScrollBar* bar = verticalScrollBar();
  if (bar->maximum() > 0 && bar->value() == bar->maximum()) scrollToEnd_ = true;
  UpdateScrollRange();
}

void LogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  caret_ = PositionAt(event->position().toPoint());
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
  viewport()->update();
  TellAssistiveTechnology(text_.size());
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  QPoint at = event->position().toPoint();
  // Dragging past the top or the bottom scrolls a line at a time.
  if (at.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (at.y() > viewport()->height()) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  at.setY(std::clamp(at.y(), 0, viewport()->height() - 1));
  caret_ = PositionAt(at);
  viewport()->update();
  TellAssistiveTechnology(text_.size());
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
  QAbstractScrollArea::mouseDoubleClickEvent(event);
  emit DoubleClicked();
}

void LogView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) return Copy();
  if (event == QKeySequence::SelectAll) return SelectAll();
  if (event->key() == Qt::Key_Home && event->modifiers() & Qt::ControlModifier) {
    return verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  }
  if (event->key() == Qt::Key_End && event->modifiers() & Qt::ControlModifier) {
    return verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  }
  QAbstractScrollArea::keyPressEvent(event);  // arrows and page keys scroll
}

void LogView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    ForgetLayouts();
    ScheduleLayout();
  }
}

void LogView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (framePending_) Frame();  // what changed while hidden, before the first paint
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
