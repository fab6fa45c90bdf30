// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/text_memo.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLayout>

TextMemo::TextMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!rendering_) TakeUserEdit();
  });
}

void TextMemo::SetText(const std::string& text) {
  text_.clear();
  lastWasCr_ = false;
  rendering_ = true;
  QPlainTextEdit::clear();
  rendering_ = false;
  text_ = text;
  Render(text);
  emit Changed();
}

void TextMemo::Append(const std::string& bytes) {
  if (bytes.empty()) return;
  text_ += bytes;
  Render(bytes);
  emit Changed();
}

void TextMemo::AddLine(const std::string& line) {
  std::string bytes;
  if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') bytes = "\r\n";
  Append(bytes + line + "\r\n");
}

void TextMemo::Clear() { SetText(std::string()); }

int TextMemo::LineCount() const {
  int lines = 0;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
    if (text_[i] == '\r' || text_[i] == '\n') ++lines;
  }
  if (!text_.empty() && text_.back() != '\r' && text_.back() != '\n') ++lines;
  return lines;
}

int TextMemo::ShownLineCount() const {
  int rows = 0;
  const QTextBlock last = document()->lastBlock();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block == last && block.length() <= 1 && block != document()->begin()) break;
    document()->documentLayout()->blockBoundingRect(block);  // lays the block out
    const QTextLayout* layout = block.layout();
    rows += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
  }
  return text_.empty() ? 0 : rows;
}

void TextMemo::MoveCaretToEnd() {
  moveCursor(QTextCursor::End);
  ensureCursorVisible();
}

void TextMemo::Render(const std::string& bytes) {
  // Control bytes show as their hex value in a muted colour ("<06>"), each
  // one distinct whatever the font has; the text itself stays the bytes.
  QTextCharFormat plain;
  QTextCharFormat control;
  control.setForeground(MutedColor(palette()));
  rendering_ = true;
  // Nothing can be undone in a box the user cannot type in: its document
  // keeps no undo record of every insertion.
  if (isReadOnly() && document()->isUndoRedoEnabled()) document()->setUndoRedoEnabled(false);
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();  // one layout pass for the whole chunk
  QString run;
  auto flush = [&] {
    if (!run.isEmpty()) cursor.insertText(run, plain);
    run.clear();
  };
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool pairedLf = byte == '\n' && lastWasCr_;
    lastWasCr_ = byte == '\r';
    if (pairedLf) continue;  // CR LF is one line break
    if (byte == '\r' || byte == '\n') {
      run += QChar(u'\n');
    } else if (byte == '\t') {
      run += QChar(u'\t');
    } else if (byte < 0x20 || byte == 0x7F) {
      flush();
      cursor.insertText(ControlText(byte), control);
    } else {
      run += QChar(byte);  // Latin-1, the module's 8-bit text
    }
  }
  flush();
  cursor.endEditBlock();
  rendering_ = false;
}

QString TextMemo::ControlText(unsigned char byte) {
  return QStringLiteral("<%1>").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QColor TextMemo::MutedColor(const QPalette& palette) {
  const QColor text = palette.color(QPalette::Text);
  const QColor base = palette.color(QPalette::Base);
  return QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                (text.blue() + base.blue()) / 2);
}

void TextMemo::TakeUserEdit() {
  // Only a box the user can type in gets here; its lines end in CR LF.
  std::string text = toPlainText().toLatin1().toStdString();
  std::string withCrLf;
  for (char c : text) {
    if (c == '\n') withCrLf += '\r';
    withCrLf += c;
  }
  text_ = withCrLf;
  lastWasCr_ = false;
  emit Changed();
}

void TextMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  emit DoubleClicked();
}
