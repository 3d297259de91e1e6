/*
 * Edits a point's text note and manages the voice and photo files that go with it. SetPoint has to
 * run before the dialog opens, because it supplies the names and paths the other methods work
 * from. The text is held in m_strNote and reaches the point only through OnOK, while recordings
 * and deletions act on the files at once and are not undone by Cancel. After an action on those
 * files RefreshButtons works out the button states again from the disk, the record button and the
 * camera handle.
 */
#include "app/measure/NoteDlg.h"

#include <string>
#include <vector>

#include "app/jobdata/PointAttachments.h"
#include "app/measure/HostCalls.h"
#include "app/measure/MeasureSeams.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "platform/system/Files.h"
#include "platform/system/Handles.h"
#include "platform/system/Process.h"

using namespace tw::measure;
using tw::jobdata::Attachment;

namespace {
CString Txt(int id) { return host::Text(id); }
void Show(CWnd* dlg, int id, bool show) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
void Enable(CWnd* dlg, int id, bool on) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}
// Keeps what follows the last backslash: "a\b.c" has it at index 1 and gives "b.c". A path without
// a backslash comes back whole.
CString FileNameOf(const CString& path) {
  const int slash = path.ReverseFind(L'\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}
}  // namespace

CNoteDlg::CNoteDlg() : CMeasureDialog(kTemplate) {}

CNoteDlg::~CNoteDlg() {
  EndCameraWait();
  m_sound.Stop();
}

// Keeps a pointer to the caller's point, so the point must outlive the dialog; OnOK writes through
// it. The job folder must be known before it is passed to m_sound below.
void CNoteDlg::SetPoint(PNT& pnt) {
  m_pPnt = &pnt;
  m_strPointName = pnt.name;
  m_strNote = pnt.note;
  if (CLindquayApp* app = GetLindquayApp()) {
    m_strJobFolder = app->GetJobFolder();
    m_bCamera = app->HasCamera();
    m_strCameraProgram = app->GetProgramFolder() + L"\\Camera.exe";
  }
  m_sound.SetFolder(m_strJobFolder);
  m_sound.SetPointFile(m_strPointName);
}

CString CNoteDlg::PhotoPath() const {
  CString path;
  tw::jobdata::AttachmentPath(m_strJobFolder, m_strPointName, Attachment::Photo, path);
  return path;
}

BOOL CNoteDlg::OnInitDialog() {
  CString title;
  title.Format(Txt(23286).GetString(), m_strPointName.GetString());
  SetTitle(title);
  SetHelpPage(L"notes.htm");
  CMeasureDialog::OnInitDialog();
  SetDlgItemText(kRecord, Txt(23288));
  SetDlgItemText(kPlay, Txt(23290));
  SetDlgItemText(kStop, Txt(23292));
  SetDlgItemText(kDeleteVoice, Txt(23294));
  m_note.SubclassDlgItem(kNote, this);
  m_note.SetMode(256);
  m_note.SetLimitText(32);
  SetDlgItemText(kNote, m_strNote);
  CheckDlgButton(kRepeat, m_bRepeat ? BST_CHECKED : BST_UNCHECKED);
  RefreshButtons();
  return TRUE;
}

// Button states come from what exists now, not from remembered actions, so call this after
// anything that changes a file, the record button or the camera wait. Without a window only
// m_bVoicePresent is updated.
void CNoteDlg::RefreshButtons() {
  m_bVoicePresent = m_sound.FileExists();
  if (!GetSafeHwnd()) return;
  const bool recording = IsDlgButtonChecked(kRecord) == BST_CHECKED;
  Enable(this, kPlay, m_bVoicePresent);
  Enable(this, kDeleteVoice, m_bVoicePresent);
  // An existing voice note blocks a new recording, but the button must stay usable while
  // recording, when the file may already exist and a second click has to stop it.
  Enable(this, kRecord, !m_bVoicePresent || recording);
  Enable(this, kStop, recording);
  Show(this, kTakePhoto, m_bCamera);
  Show(this, kDeletePhoto, m_bCamera);
  const CString photo = PhotoPath();
  const bool hasPhoto = !photo.IsEmpty() && GetFileAttributes(photo) != INVALID_FILE_ATTRIBUTES;
  Enable(this, kTakePhoto, !hasPhoto && !IsWaitingForCamera());
  Enable(this, kDeletePhoto, hasPhoto);
}

// Cuts the text to kNoteLength and writes the shortened text back, so the user sees exactly what
// will be kept.
void CNoteDlg::TakeNote() {
  CString t;
  GetDlgItemText(kNote, t);
  if (t.GetLength() > kNoteLength) {
    t = t.Left(kNoteLength);
    SetDlgItemText(kNote, t);
  }
  m_strNote = t;
  m_bRepeat = IsDlgButtonChecked(kRepeat) == BST_CHECKED ? 1 : 0;
}

void CNoteDlg::TakePhoto() {
  const CString photo = PhotoPath();
  // Refusing while a wait is in progress also protects m_hCamera: a second start would overwrite
  // the handle and leave the first one unclosed.
  if (!m_bCamera || photo.IsEmpty() || IsWaitingForCamera()) return RefreshButtons();
  // Three arguments, each one whole whatever it holds: the caller, the job folder, the file.
  const std::vector<std::wstring> args{L"Varnel Layout Camera", m_strJobFolder.GetString(),
                                       FileNameOf(photo).GetString()};
  m_hCamera = tw::StartProcess(m_strCameraProgram.GetString(), args);
  if (!m_hCamera) return RefreshButtons();
  // The dialog hides and the main frame leaves full screen only once the program has started, so a
  // failed start leaves the dialog visible. OnTimer reverses both steps.
  ShowWindow(SW_HIDE);
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* f = app->GetMainFrame()) f->SetFullscreen(0);
  SetTimer(kCameraTimer, 100);
}

// Can be called repeatedly, since the handle is cleared after closing and a later call returns at
// once. It ends the wait only; nothing here asks the camera program to stop. The window test
// covers the call from the destructor, when the window may be gone.
void CNoteDlg::EndCameraWait() {
  if (!m_hCamera) return;
  if (GetSafeHwnd()) KillTimer(kCameraTimer);
  CloseHandle(m_hCamera);
  m_hCamera = nullptr;
}

void CNoteDlg::OnTimer(UINT_PTR id) {
  if (id != kCameraTimer) return CMeasureDialog::OnTimer(id);
  // The camera is waited for in short slices; the window keeps painting meanwhile.
  if (!m_hCamera || !tw::WaitForProcess(m_hCamera, 0)) return;
  // Must come before RefreshButtons: clearing the handle makes IsWaitingForCamera false, so the
  // take-photo button is enabled again if the camera left no file. It also stops further ticks.
  EndCameraWait();
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* f = app->GetMainFrame()) f->SetFullscreen(app->GetFullScreen());
  ShowWindow(SW_SHOW);
  SetForegroundWindow();
  RefreshButtons();
}

BOOL CNoteDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kNote && code == EN_KILLFOCUS) {
    TakeNote();
    return TRUE;
  }
  if (code != BN_CLICKED) return CMeasureDialog::OnCommand(wParam, lParam);
  switch (id) {
    case kRecord:
      // The button has already changed state when the click arrives, so unchecked here means the
      // user has just ended a recording.
      if (IsDlgButtonChecked(kRecord) != BST_CHECKED) {
        m_sound.Stop();
      } else if (!m_sound.Record()) {
        // After a failed start the button is unchecked and the file deleted before the refresh;
        // otherwise a leftover file would count as a voice note and block another try.
        m_sound.Stop();
        CheckDlgButton(kRecord, BST_UNCHECKED);
        m_sound.DeleteFile();
      }
      RefreshButtons();
      return TRUE;
    case kPlay:
      m_sound.Play();
      RefreshButtons();
      return TRUE;
    case kStop:
      m_sound.Stop();
      // RefreshButtons reads this check mark to decide whether a recording is running, so it has
      // to be cleared first.
      CheckDlgButton(kRecord, BST_UNCHECKED);
      RefreshButtons();
      return TRUE;
    case kDeleteVoice:
      if (host::AskYesNo(Txt(23295), Txt(23296))) m_sound.DeleteFile();
      RefreshButtons();
      return TRUE;
    case kTakePhoto: TakePhoto(); return TRUE;
    case kDeletePhoto:
      if (host::AskYesNo(GetTitle(), Txt(23297))) DeleteFile(PhotoPath());
      RefreshButtons();
      return TRUE;
    default: return CMeasureDialog::OnCommand(wParam, lParam);
  }
}

// Reads the text again because closing need not be preceded by a focus loss that OnCommand has
// handled. This is the only place where the point's note is changed.
void CNoteDlg::OnOK() {
  TakeNote();
  m_sound.Stop();
  EndCameraWait();
  if (m_pPnt) crds_copyText(m_pPnt->note, m_strNote.GetString(), 33);
  EndDialog(IDOK);
}

void CNoteDlg::OnCancel() {
  m_sound.Stop();
  EndCameraWait();
  EndDialog(IDCANCEL);
}
