// Module profiles from the window: File, "Save Module Profile..." reads the
// whole memory into a profile file; "Apply Module Profile..." sends a
// profile's commands, writes its bytes and reads them back. Both run the
// same programmer as the command line, on the window's own module core.
#include <QAction>
#include <QMenu>

#include "common/message_boxes.h"
#include "common/whole_file.h"
#include "core/module_core.h"
#include "main/file_choice.h"
#include "main/profile_progress.h"
#include "main/tform1.h"
#include "main/window_reports.h"
#include "production/result_text.h"
#include "profile/module_profile.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"

namespace {

const QString kProfileFilter = QStringLiteral("Module profiles (*.json);;All files (*)");
// Each item's boxes and progress window are titled by what they report.
constexpr char kSaveTitle[] = "Save Module Profile";
constexpr char kApplyTitle[] = "Apply Module Profile";

// The programmer sees the core's reports while it runs, and no longer after.
class ProgrammerAttached {
 public:
  ProgrammerAttached(WindowReports& reports, ModuleProgrammer& programmer) : reports_(reports) {
    reports_.SetProgrammer(&programmer);
  }
  ~ProgrammerAttached() { reports_.SetProgrammer(nullptr); }
  ProgrammerAttached(const ProgrammerAttached&) = delete;
  ProgrammerAttached& operator=(const ProgrammerAttached&) = delete;

 private:
  WindowReports& reports_;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

void TForm1::SetUpProfiles() {
  SaveModuleProfile1 = new QAction(QStringLiteral("Save Module &Profile..."), this);
  SaveModuleProfile1->setObjectName(QStringLiteral("SaveModuleProfile1"));
  ApplyModuleProfile1 = new QAction(QStringLiteral("App&ly Module Profile..."), this);
  ApplyModuleProfile1->setObjectName(QStringLiteral("ApplyModuleProfile1"));
  // After the disabled "Load Setup" and "Save Setup", which stay as they are.
  ui->File1->insertAction(ui->ChangeRS232Settings1, SaveModuleProfile1);
  ui->File1->insertAction(ui->ChangeRS232Settings1, ApplyModuleProfile1);
  connect(SaveModuleProfile1, &QAction::triggered, this,
          [this] { Guarded([this] { SaveModuleProfile1Click(); }); });
  connect(ApplyModuleProfile1, &QAction::triggered, this,
          [this] { Guarded([this] { ApplyModuleProfile1Click(); }); });
}

bool TForm1::ProfileMayStart(const char* title, ModuleType moduleType) {
  std::string why;
  if (core_.JobRunning())
    why = "A memory job is running. Try again when it has ended.";
  else if (moduleType == ModuleType::TransmitOnly)
    why =
        "A transmit-only module cannot be read back, so a profile cannot be saved from it "
        "or applied to it with verification.";
  if (why.empty()) return true;
  Boxes().Show(title, why, BoxIcon::Warning, BoxButtons::Ok);
  return false;
}

void TForm1::RunProgrammer(const char* title, const std::function<void(ModuleProgrammer&)>& work) {
  ProfileProgress progress(this, QString::fromLatin1(title));
  ModuleProgrammer programmer(&progress);
  programmer.Attach(core_);
  ProgrammerAttached attached(reports_, programmer);
  progress.Attach(programmer);
  work(programmer);
}

void TForm1::SaveModuleProfile1Click() {
  const ModuleType moduleType =  // none chosen: one that answers
      ModuleTypeAt(ui->ModuleChooserGroup->ItemIndex()).value_or(ModuleType::Transceiver);
  if (!ProfileMayStart(kSaveTitle, moduleType)) return;
  const std::string path = ChooseFileToWrite(this, QString::fromLatin1(kSaveTitle), kProfileFilter,
                                             QStringLiteral("json"));
  if (path.empty()) return;

  ModuleProfile profile;
  profile.moduleType = moduleType;
  std::vector<int> unanswered;
  JobResult read;
  ReadDetail detail;
  RunProgrammer(kSaveTitle, [&](ModuleProgrammer& programmer) {
    profile.memory = programmer.ReadBytes(0, ModuleCore::kMemorySize, &unanswered, &read);
    detail = programmer.LastRead();
  });
  if (read.sent == 0 && read.end == JobEnd::NoPort) return;  // the core said nothing was sent
  if (!unanswered.empty()) {
    Boxes().Show(kSaveTitle,
                 "The module did not give every byte:\n" + Joined(ReadLines(detail)) +
                     "\nNothing was saved.",
                 BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  profile.note = "saved from " + (Comms ? Comms->GetPort() : std::string("the module"));
  const std::string why = WriteWholeFile(path, ProfileText(profile));
  if (!why.empty()) {
    Boxes().Show(kSaveTitle, "The profile cannot be saved: " + why + ".", BoxIcon::Warning,
                 BoxButtons::Ok);
    return;
  }
  Boxes().Show(kSaveTitle, "256 bytes saved to " + path + ".", BoxIcon::Information,
               BoxButtons::Ok);
}

void TForm1::ApplyModuleProfile1Click() {
  // A running job is named before a file is asked for; the file's module
  // type is checked once it is read.
  if (core_.JobRunning() && !ProfileMayStart(kApplyTitle, ModuleType::Transceiver)) return;
  const std::string path = ChooseFileToRead(this, QString::fromLatin1(kApplyTitle), kProfileFilter);
  if (path.empty()) return;
  std::string text;
  std::string why = ReadWholeFile(path, kLargestProfileFile, &text);
  ModuleProfile profile;
  FileError fault;
  if (why.empty() && !ParseProfile(text, &profile, &fault)) why = path + ": " + fault.Text();
  if (!why.empty()) {
    Boxes().Show(kApplyTitle, why + "\nNothing was sent.", BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  if (!ProfileMayStart(kApplyTitle, profile.moduleType)) return;

  ProgramResult result;
  RunProgrammer(kApplyTitle,
                [&](ModuleProgrammer& programmer) { result = programmer.Apply(profile); });
  Boxes().Show(kApplyTitle, Joined(ResultLines(result)),
               result.AllGood() ? BoxIcon::Information : BoxIcon::Warning, BoxButtons::Ok);
}
