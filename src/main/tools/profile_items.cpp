// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/profile_items.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "common/message_boxes.h"
#include "common/whole_file.h"
#include "core/module_core.h"
#include "main/file_choice.h"
#include "main/tools/production_record_item.h"
#include "main/tools/programmer_run.h"
#include "production/module_programmer.h"
#include "production/result_text.h"
#include "profile/module_profile.h"
#include "serial/serial_comms.h"

namespace {

// Used by both the save and the apply file choosers; the second filter lets files without the
// .json extension be picked.
const QString kProfileFilter = QStringLiteral("Module profiles (*.json);;All files (*)");
// Each item's boxes and progress window are titled by what they report.
constexpr char kSaveTitle[] = "Save Module Profile";
constexpr char kApplyTitle[] = "Apply Module Profile";

// Puts a newline between lines but not after the last, so {"a", "b"} gives "a\nb" and an empty
// list gives "".
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

ProfileItems::ProfileItems(const ToolContext& context, ProgrammerRunner& runner,
                           ProductionRecordItem& record)
    : context_(context), runner_(runner), record_(record) {
  // Both actions are children of the window, which owns and deletes them.
  save_ = new QAction(QStringLiteral("Save Module &Profile..."), &context_.window);
  save_->setObjectName(QStringLiteral("SaveModuleProfile1"));
  apply_ = new QAction(QStringLiteral("App&ly Module Profile..."), &context_.window);
  apply_->setObjectName(QStringLiteral("ApplyModuleProfile1"));
  // After the disabled "Load Setup" and "Save Setup", which stay as they are.
  context_.fileMenu.insertAction(&context_.portSettingsItem, save_);
  // Both go before the same item, so the menu shows Save, then Apply, then "Change RS232
  // Settings".
  context_.fileMenu.insertAction(&context_.portSettingsItem, apply_);
  // The action is the connection's context, so the handler goes away with the action.
  QObject::connect(save_, &QAction::triggered, save_, [this] { Guarded([this] { Save(); }); });
  QObject::connect(apply_, &QAction::triggered, apply_, [this] { Guarded([this] { Apply(); }); });
}

// A running job is checked before the module type, so at most one box is shown and it names the
// job.
bool ProfileItems::MayStart(const char* title, ModuleType moduleType) {
  std::string why;
  if (context_.core.JobRunning() || runner_.Running())
    why = "A memory job is running. Try again when it has ended.";
  else if (moduleType == ModuleType::TransmitOnly)
    why =
        "A transmit-only module cannot be read back, so a profile cannot be saved from it "
        "or applied to it with verification.";
  if (why.empty()) return true;
  Boxes().Show(title, why, BoxIcon::Warning, BoxButtons::Ok);
  return false;
}

void ProfileItems::Save() {
  // None chosen: one that answers.
  const ModuleType moduleType = context_.moduleType().value_or(ModuleType::Transceiver);
  if (!MayStart(kSaveTitle, moduleType)) return;
  const std::string path = ChooseFileToWrite(&context_.window, QString::fromLatin1(kSaveTitle),
                                             kProfileFilter, QStringLiteral("json"));
  if (path.empty()) return;

  // Reads the whole memory from address 0. The handler runs later, after Save has returned, so
  // path and moduleType are captured by value.
  runner_.Begin(kSaveTitle, context_.window)
      .ReadBytes(0, ModuleCore::kMemorySize, [this, path, moduleType](const BytesRead& read) {
        // LastRead is taken before End. End closes the progress window before any box of SaveRead
        // shows.
        const ReadDetail detail = runner_.Programmer().LastRead();
        runner_.End();
        Guarded([&] { SaveRead(path, moduleType, read, detail); });
      });
}

void ProfileItems::SaveRead(const std::string& path, ModuleType moduleType, const BytesRead& read,
                            const ReadDetail& detail) {
  // A read that sent nothing because there was no port shows no box here.
  if (read.job.sent == 0 && read.job.end == JobEnd::NoPort)
    return;  // the core said nothing was sent
  // Any missing byte leaves the file unwritten, so a saved profile always has every byte.
  if (!read.unanswered.empty()) {
    Boxes().Show(kSaveTitle,
                 "The module did not give every byte:\n" + Joined(ReadLines(detail)) +
                     "\nNothing was saved.",
                 BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  ModuleProfile profile;
  profile.moduleType = moduleType;
  profile.memory = read.bytes;
  SerialComms* port = context_.mainPort();
  // The note names the main port, or says "the module" when there is none.
  profile.note = "saved from " + (port ? port->GetPort() : std::string("the module"));
  const std::string why = WriteWholeFile(path, ProfileText(profile));
  if (!why.empty()) {
    Boxes().Show(kSaveTitle, "The profile cannot be saved: " + why + ".", BoxIcon::Warning,
                 BoxButtons::Ok);
    return;
  }
  Boxes().Show(kSaveTitle, "256 bytes saved to " + path + ".", BoxIcon::Information,
               BoxButtons::Ok);
}

void ProfileItems::Apply() {
  // A running job is named before a file is asked for; the file's module
  // type is checked once it is read.
  if ((context_.core.JobRunning() || runner_.Running()) &&
      !MayStart(kApplyTitle, ModuleType::Transceiver))
    return;
  const std::string path =
      ChooseFileToRead(&context_.window, QString::fromLatin1(kApplyTitle), kProfileFilter);
  if (path.empty()) return;
  std::string text;
  std::string why = ReadWholeFile(path, kLargestProfileFile, &text);
  ModuleProfile profile;
  FileError fault;
  // The file is parsed only if it was read. Either failure ends up in the same box.
  if (why.empty() && !ParseProfile(text, &profile, &fault)) why = path + ": " + fault.Text();
  if (!why.empty()) {
    Boxes().Show(kApplyTitle, why + "\nNothing was sent.", BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  if (!MayStart(kApplyTitle, profile.moduleType)) return;
  ProductionRecordItem::Start start;
  // The label question comes after every check and before anything is sent. Cancelling it sends
  // nothing.
  if (!record_.Begin(&start)) return;

  runner_.Begin(kApplyTitle, context_.window)
      .Apply(profile, [this, start, path, bytes = profile.memory](const ProgramResult& result) {
        runner_.End();
        // The result box shows first. Any box from the production record follows it.
        ShowApplied(result);
        record_.ProfileApplied(start, path, bytes, result);
      });
}

void ProfileItems::ShowApplied(const ProgramResult& result) {
  // The icon is Information only when the whole result is good, otherwise Warning.
  Boxes().Show(kApplyTitle, Joined(ResultLines(result)),
               result.AllGood() ? BoxIcon::Information : BoxIcon::Warning, BoxButtons::Ok);
}
