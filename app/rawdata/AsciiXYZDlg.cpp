/*
 * Runs the surveyor's coordinate import and export: get a path, hand it to ImportAscii or
 * ExportAscii, then report the outcome. The import works with a copy of the hooks its setters
 * filled, adds to it the overwrite question, the store-point record and the progress report, and
 * leaves the outcome in m_result. In both runs the crds_ calls enclose the file work and are
 * matched before the outcome is looked at, so a failed run leaves the same state as a good one.
 */
#include "app/rawdata/AsciiXYZDlg.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/jobdata/SvPnts.h"
#include "app/rawdata/FeatureDB.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"

namespace {
constexpr UINT kImportTitleText = 29382, kExportTitleText = 29383, kImportDoneText = 29384, kHeaderText = 29385,
               kFailedText = 29386, kOverwriteText = 29387, kExportDoneText = 29388, kExportFailedText = 29389,
               kCannotReadText = 29390, kFailedLineText = 29391, kReadingText = 29397, kStoringText = 29398,
               kCancelledText = 29399, kCancelledReadingText = 29400;

// The arguments must match the text's placeholders in number and type, since nothing checks them
// here. A result that does not fit the 512 characters makes vswprintf fail and comes back empty,
// not cut.
CString Fmt(UINT id, ...) {
  wchar_t buf[512];
  va_list args;
  va_start(args, id);
  if (std::vswprintf(buf, 512, ShellText(id).GetString(), args) < 0) buf[0] = 0;
  va_end(args);
  return CString(buf);
}

bool Browse(const CString& folder, int mode, CString& path) {
  CFileBrowse browse;
  browse.SetInitialPath(folder);
  browse.SetFilter(L"*.txt,*.csv");
  browse.SetMode(mode);
  if (browse.DoModal() != IDOK) return false;
  path = browse.GetFilePath();
  return !path.IsEmpty();
}

// wcsncpy writes no closing zero when the text fills the field, so the last place is set by hand;
// longer text is cut at kSize - 1 characters.
void CopyInto(wchar_t (&field)[FigPendingError::kSize], const CString& text) {
  std::wcsncpy(field, text.GetString(), FigPendingError::kSize - 1);
  field[FigPendingError::kSize - 1] = 0;
}
}  // namespace

int CDlgImportXYZ::DoModal() {
  CString path;
  const bool chosen = m_chooseFile ? m_chooseFile(m_folder, path) : Browse(m_folder, FB_OPEN, path);
  if (!chosen) return IDCANCEL;
  tw::rawdata::AsciiHooks hooks = m_hooks;
  // Without m_askOverwrite the program's own yes/no box asks. An answer other than 1 counts as no,
  // so the job's points are kept.
  hooks.overwriteExisting = m_askOverwrite ? m_askOverwrite : [](int count) {
    return tw::jobdata::prompts::AskYesNo(ShellText(kImportTitleText), Fmt(kOverwriteText, count)) == 1;
  };
  hooks.writeStorePoint = [](const PNT& p) { tw::jobdata::GetSeams().raw->WriteStorePoint(p); };
  // The bar runs over the file's bytes while it is read, then over the points to store.
  constexpr int kRange = 1000;
  tw::jobdata::prompts::BeginCancellableProgress(ShellText(kImportTitleText), Fmt(kReadingText, 0), kRange);
  hooks.progress = [](const tw::rawdata::AsciiProgress& now) {
    const bool reading = now.phase == tw::rawdata::AsciiProgress::kReading;
    tw::jobdata::prompts::SetProgressText(
        reading ? Fmt(kReadingText, static_cast<int>(now.line))
                : Fmt(kStoringText, static_cast<int>(now.done), static_cast<int>(now.total)));
    // Worked in 64 bits because a byte count times 1000 soon passes 32 bits: 3,000,000 bytes would
    // give 3,000,000,000. Storing 250 of 2000 points puts the bar at 125. A total of 0 shows a
    // full bar and avoids the division by zero.
    const long long position = now.total > 0 ? now.done * static_cast<long long>(kRange) / now.total : kRange;
    tw::jobdata::prompts::StepProgress(static_cast<int>(position));
    return !tw::jobdata::prompts::ProgressCancelled();
  };
  crds_leaveFileOpen();
  m_result = tw::rawdata::ImportAscii(m_points, path, m_order, hooks);
  crds_leaveFileClosed();
  crds_resetFileOpenMode();
  // Closed ahead of the tests below, so the progress window is ended on the failure path too and
  // before a notice comes up.
  tw::jobdata::prompts::EndProgress();
  if (!m_result.read) {
    tw::jobdata::prompts::ShowNotice(ShellText(kImportTitleText), ShellText(kCannotReadText));
    return IDCANCEL;
  }
  CString summary = Fmt(kImportDoneText, m_result.stored, m_result.keptExisting);
  if (m_result.cancelledReading) summary += L"\n" + ShellText(kCancelledReadingText);
  else if (m_result.cancelled) summary += L"\n" + Fmt(kCancelledText, m_result.lastLine, m_result.lines);
  if (m_result.headerSkipped) summary += L"\n" + ShellText(kHeaderText);
  if (!m_result.failed.empty()) {
    // The refused lines go to the error box: how many, and the first of them.
    FigPendingError& pending = fig_pendingError();
    CopyInto(pending.message, ShellText(kImportTitleText));
    CopyInto(pending.detail, Fmt(kFailedText, static_cast<int>(m_result.failed.size())));
    CString lines;
    for (const auto& f : m_result.failed) {
      const CString one = Fmt(kFailedLineText, f.line, f.reason.GetString());
      // Only whole lines go in. The 1 is for the line break, and >= leaves room for the closing
      // zero: 10 characters held and 20 to add need 31, so kSize must be at least 32.
      if (lines.GetLength() + one.GetLength() + 1 >= FigPendingError::kSize) break;
      lines += (lines.IsEmpty() ? CString() : CString(L"\n")) + one;
    }
    CopyInto(pending.third, lines);
    fig_showError();
  }
  tw::jobdata::prompts::ShowNotice(ShellText(kImportTitleText), summary);
  return IDOK;
}

int CDlgExportXYZ::DoModal() {
  CString path;
  const bool chosen = m_chooseFile ? m_chooseFile(m_folder, path) : Browse(m_folder, FB_SAVE | FB_ASK_OVERWRITE, path);
  if (!chosen) return IDCANCEL;
  crds_leaveFileOpen();
  m_written = tw::rawdata::ExportAscii(m_points, path, m_order);
  crds_leaveFileClosed();
  crds_resetFileOpenMode();
  // Only a negative count is a failure; 0 points written still ends with the done notice.
  if (m_written < 0) {
    tw::jobdata::prompts::ShowNotice(ShellText(kExportTitleText), ShellText(kExportFailedText));
    return IDCANCEL;
  }
  tw::jobdata::prompts::ShowNotice(ShellText(kExportTitleText), Fmt(kExportDoneText, m_written));
  return IDOK;
}
