// SPDX-License-Identifier: GPL-3.0-or-later
// Asks for a file to write or read, through the modal-dialog seam (so tests can
// answer it): the toolkit's own save dialog, which asks before replacing a
// file.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

// The chosen path, or "" when the user cancelled. `filter` as the dialog
// takes it ("CSV files (*.csv)"); `suffix` is added to a name without one.
std::string ChooseFileToWrite(QWidget* parent, const QString& caption, const QString& filter,
                              const QString& suffix);

// "Save as": asks for a file to write as ChooseFileToWrite does, then
// writes there, whole, what `bytes` makes (called only once a file is
// chosen; see WriteWholeFile). "" when saved or cancelled, else why not.
std::string SaveToChosenFile(QWidget* parent, const QString& caption, const QString& filter,
                             const QString& suffix, const std::function<std::string()>& bytes);

// The chosen existing file, or "" when the user cancelled.
std::string ChooseFileToRead(QWidget* parent, const QString& caption, const QString& filter);
