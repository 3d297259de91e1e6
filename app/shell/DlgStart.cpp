#include "app/shell/DlgStart.h"

#include <algorithm>
#include <filesystem>

#include "app/shell/AdminDlg.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/JobPaths.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/SystemTime.h"

std::vector<JobListEntry> proj_listJobs(const CString& dataFolder) {
  std::vector<JobListEntry> jobs;
  for (const auto& e : tw::FindFiles((dataFolder + L"*").str())) {
    if (!e.directory) continue;
    const CString name(e.name.c_str());
    if (!tw::IsSafeName(name.str())) continue;
    const CString ini = dataFolder + name + L"\\" + name + L".ini";
    const auto files = tw::FindFiles(ini.str());
    if (files.empty() || files.front().directory) continue;
    JobListEntry job;
    job.name = name;
    SYSTEMTIME st{};
    FILETIME local{};
    if (FileTimeToLocalFileTime(&files.front().lastWrite, &local) && FileTimeToSystemTime(&local, &st)) {
      job.dateText.Format(L"%4d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
      job.sortKey = (((st.wYear * 100.0 + st.wMonth) * 100.0 + st.wDay) * 100.0 + st.wHour) * 100.0 + st.wMinute;
    } else {
      job.dateText = ShellText(21727);
    }
    jobs.push_back(job);
  }
  return jobs;
}

void proj_sortJobs(std::vector<JobListEntry>& jobs, int column, bool ascending) {
  std::stable_sort(jobs.begin(), jobs.end(), [&](const JobListEntry& a, const JobListEntry& b) {
    int c = column == 0 ? 0 : (a.sortKey < b.sortKey ? -1 : a.sortKey > b.sortKey ? 1 : 0);
    // Jobs changed in the same minute keep the order of their names, not the order in which
    // the file system happens to list them.
    if (c == 0) c = a.name.CompareNoCase(b.name);
    return ascending ? c < 0 : c > 0;
  });
}

UINT proj_checkNewName(CString& name, const CString& dataFolder) {
  name.TrimLeft(L' ');
  if (name.IsEmpty()) return 21537;
  if (name.FindOneOf(L",.*?\\/:\"'<>|") >= 0 || !tw::IsSafeName(name.str())) return 21531;
  if (!job_nameFits(dataFolder, name)) return 21538;
  if (GetFileAttributes(dataFolder + name) != INVALID_FILE_ATTRIBUTES) return 21532;
  return 0;
}

bool proj_deleteJob(const CString& dataFolder, const CString& name) {
  std::wstring folder;
  if (name.IsEmpty() || !tw::IsSafeName(name.str()) || !tw::SafeJoin(dataFolder.str(), name.str(), folder))
    return false;
  if (!tw::FolderExists(folder)) return false;
  // Every entry must be removable before the first one goes: removal needs a writable parent
  // folder, and nothing below may be a link that leads out of the job.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path host(tw::HostPath(folder));
  if (fs::is_symlink(host, ec)) return false;
  auto writable = [](const fs::path& p) {
    std::error_code e;
    const auto perms = fs::status(p, e).permissions();
    return !e && (perms & fs::perms::owner_write) != fs::perms::none;
  };
  if (!writable(host) || !writable(host.parent_path())) return false;
  for (fs::recursive_directory_iterator it(host, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_symlink(ec)) continue;  // a link is removed itself, not followed
    if (it->is_directory(ec) && !writable(it->path())) return false;
  }
  if (ec) return false;
  return tw::RemoveFolderTree(folder);
}

// --- new-job name ---------------------------------------------------------------------------------

namespace {
constexpr int kNameField = 748;
}  // namespace

CDlgNewProj::CDlgNewProj(CWnd* parent) : CXGDialog(34, parent) {}

BOOL CDlgNewProj::OnInitDialog() {
  SetTitle(ShellText(21540));
  CXGDialog::OnInitDialog();
  if (!tw::FolderExists(m_strFolder.str())) {
    CString text;
    text.Format(L"%s %s.", ShellText(21539).GetString(), m_strFolder.GetString());
    ShellShowMessage(GetTitle(), text);
    EndDialog(IDCANCEL);
    return FALSE;
  }
  if (CWnd* field = GetDlgItem(kNameField)) field->SetFocus();
  return FALSE;
}

void CDlgNewProj::OnPaint() {
  const bool dirty = m_bLayoutDirty != 0;
  CXGDialog::OnPaint();
  if (!dirty) return;
  CWnd* field = GetDlgItem(kNameField);
  if (!field) return;
  CRect client, rc;
  GetClientRect(&client);
  field->GetWindowRect(&rc);
  ScreenToClient(&rc);
  field->MoveWindow(rc.left, rc.top, client.Width() - 2 * rc.left, rc.Height());
}

void CDlgNewProj::OnOK() {
  CString name;
  GetDlgItemText(kNameField, name);
  const UINT reason = proj_checkNewName(name, m_strFolder);
  SetDlgItemText(kNameField, name);
  if (reason != 0) {
    CString text = ShellText(reason);
    if (reason == 21532) text = ShellText(21532) + name + L"\"" + ShellText(21533) + ShellText(21535);
    if (reason == 21538) text.Format(ShellText(21538), job_maxNameLength(m_strFolder));
    ShellShowMessage(GetTitle(), text);
    if (CWnd* field = GetDlgItem(kNameField)) field->SetFocus();
    return;
  }
  m_strName = name;
  CXGDialog::OnOK();
}

// --- project manager -----------------------------------------------------------------------------

namespace {
constexpr int kGrid = 1150;
constexpr int kDataFolder = 2806;
constexpr int kNew = 2807;
constexpr int kDelete = 1188;
constexpr int kAdmin = 1151;
constexpr int kStatusLine = 1084;  // the template's status line, unused here
constexpr int kBackImage = 2922;
}  // namespace

CDlgStart::CDlgStart(CWnd* parent) : CXGDialog(223, parent) { tw::grid::RegisterGridClass(); }

void CDlgStart::SetDataPath(const CString& path) {
  m_strDataPath = path;
  if (!m_strDataPath.IsEmpty() && m_strDataPath.Right(1) != L"\\") m_strDataPath += L"\\";
}

INT_PTR CDlgStart::DoModal(int mode) {
  if (mode == 1) {
    m_strJobFolder = m_strDataPath + m_strRecent + L"\\";
    return kProjectOpenJob;
  }
  const INT_PTR r = CXGDialog::DoModal();
  return r == kProjectNewJob || r == kProjectOpenJob ? r : IDCANCEL;
}

CGridCtrl* CDlgStart::Grid() const { return dynamic_cast<CGridCtrl*>(GetDlgItem(kGrid)); }

BOOL CDlgStart::OnInitDialog() {
  SetTitle(ShellText(21706));
  SetKeyLayout(1);
  SetLeftKey(ShellText(21736), 594);
  SetRightKey(CString(), kBackImage);
  SetHelpPage(L"project_manager.htm");
  CXGDialog::OnInitDialog();
  SetDlgItemText(kDataFolder, m_strDataPath);
  SetDlgItemText(kNew, ShellText(21707));
  SetDlgItemText(kDelete, ShellText(21708));
  // The administrator mode starts off, so its log-in has to be reachable from the screen.
  m_adminButton.Initialize(this, kAdmin, 589, ShellText(15001).GetString(), 0, 0, 13, 0, 16);
  // The button says what it is, whether or not its picture can be drawn.
  m_adminButton.SetWindowText(ShellText(15001));
  m_adminButton.ShowWindow(SW_SHOW);
  if (CWnd* w = GetDlgItem(kStatusLine)) w->ShowWindow(SW_HIDE);
  if (CGridCtrl* grid = Grid()) grid->ShowWindow(SW_SHOW);
  // A path is not a job name.
  if (m_strRecent.Find(L'\\') >= 0 || m_strRecent.Find(L'/') >= 0) m_strRecent.Empty();
  FillGrid();
  if (!m_strSelectedJob.IsEmpty() && m_pKeys[0]) m_pKeys[0]->SetFocus();
  else if (CWnd* w = GetDlgItem(kNew)) w->SetFocus();
  return FALSE;
}

void CDlgStart::FillGrid() {
  CGridCtrl* grid = Grid();
  if (!grid) return;
  grid->DeleteAllItems();
  grid->SetEditable(FALSE);
  grid->SetHeaderSort(FALSE);  // the dialog sorts, so that its list and the rows agree
  grid->SetTrackFocusCell(FALSE);
  grid->SetFrameFocusCell(FALSE);
  grid->SetSingleRowSelection(TRUE);
  grid->SetListMode(TRUE);
  grid->SetColumnCount(2);
  grid->SetRowCount(1);
  grid->SetFixedRowCount(1);
  grid->SetItemText(0, 0, ShellText(21722));
  grid->SetItemText(0, 1, ShellText(21723));
  m_jobs.clear();
  m_strSelectedJob.Empty();
  if (!tw::FolderExists(m_strDataPath.str())) {
    CString question;
    question.Format(L"%s %s. %s", ShellText(21725).GetString(), m_strDataPath.GetString(),
                    ShellText(21726).GetString());
    if (Ask(ShellText(21724), question) == IDOK) ChooseDataFolder();
    return;
  }
  m_jobs = proj_listJobs(m_strDataPath);
  for (const auto& job : m_jobs)
    if (job.name == m_strRecent) m_strSelectedJob = job.name;
  SetSort(-1);
  m_bLayoutDirty = 1;
  Invalidate();
}

void CDlgStart::SetSort(int column) {
  if (column != -1) {
    m_bSortAscending = column != m_nSortColumn ? 1 : !m_bSortAscending;
    m_nSortColumn = column;
  }
  const CString keep = SelectedName().IsEmpty() ? m_strRecent : SelectedName();
  proj_sortJobs(m_jobs, m_nSortColumn, m_bSortAscending != 0);
  ShowRows();
  SelectJob(keep);
}

void CDlgStart::ShowRows() {
  CGridCtrl* grid = Grid();
  if (!grid) return;
  grid->SetRowCount(static_cast<int>(m_jobs.size()) + 1);
  for (int i = 0; i < static_cast<int>(m_jobs.size()); ++i) {
    grid->SetItemText(i + 1, 0, m_jobs[i].name);
    grid->SetItemText(i + 1, 1, m_jobs[i].dateText);
    grid->SetItemData(i + 1, 1, static_cast<LPARAM>(m_jobs[i].sortKey));
  }
  grid->Invalidate();
}

bool CDlgStart::SelectJob(const CString& name) {
  CGridCtrl* grid = Grid();
  for (int i = 0; grid && i < static_cast<int>(m_jobs.size()); ++i) {
    if (m_jobs[i].name != name) continue;
    grid->SetFocusCell(i + 1, 0);
    grid->SetSelectedRange(i + 1, 0, i + 1, 1, TRUE);
    grid->EnsureVisible(i + 1, 0);
    return true;
  }
  return false;
}

CString CDlgStart::SelectedName() const {
  CGridCtrl* grid = Grid();
  if (!grid) return CString();
  const int row = grid->GetFocusCell().row;
  if (row < 1 || row > static_cast<int>(m_jobs.size())) return CString();
  return m_jobs[row - 1].name;
}

void CDlgStart::OnOK() {
  const CString name = SelectedName();
  if (name.IsEmpty()) return;
  if (name == OpenJobName()) {
    ShellShowMessage(GetTitle(), ShellText(21734));
    return;
  }
  if (!OpenJobName().IsEmpty()) CloseOpenJob();
  m_strJobFolder = m_strDataPath + name + L"\\";
  m_strRecent = name;
  EndDialog(kProjectOpenJob);
}

void CDlgStart::NewJob() {
  if (!OpenJobName().IsEmpty()) CloseOpenJob();
  CString name;
  if (RunNewJobDialog(name)) {
    m_strJobFolder = m_strDataPath + name + L"\\";
    m_strRecent = name;
    EndDialog(kProjectNewJob);
    return;
  }
  SetRightKey(ShellText(15026), kBackImage);
  UpdateKeys();
}

void CDlgStart::DeleteJob() {
  const CString name = SelectedName();
  if (name.IsEmpty()) return;
  if (name == OpenJobName()) {
    ShellShowMessage(GetTitle(), ShellText(21733));
    return;
  }
  if (Ask(GetTitle(), ShellText(21730) + name + L"'?", true) != IDOK) return;
  // The whole job goes, or nothing of it: a job is never left half deleted.
  if (proj_deleteJob(m_strDataPath, name)) {
    FillGrid();
    return;
  }
  CString text;
  text.Format(L"%s %s.", ShellText(21735).GetString(), (m_strDataPath + name).GetString());
  ShellShowMessage(GetTitle(), text);
}

void CDlgStart::ChooseDataFolder() {
  CString folder = m_strDataPath;
  if (!RunFolderBrowser(ShellText(21724), folder)) return;
  SetDataPath(folder);
  SetDlgItemText(kDataFolder, m_strDataPath);
  FillGrid();
}

int CDlgStart::Ask(const CString& title, const CString& question, bool destructive) {
  CPrompt prompt(title, this);
  return destructive ? prompt.AskDestructive(question) : prompt.AskYesNo(question, 1);
}

bool CDlgStart::RunNewJobDialog(CString& name) {
  CDlgNewProj dlg(this);
  dlg.SetFolder(m_strDataPath);
  if (dlg.DoModal() != IDOK) return false;
  name = dlg.GetName();
  return true;
}

bool CDlgStart::RunFolderBrowser(const CString& title, CString& folder) {
  CFileBrowse browse(this);
  browse.SetTitle(title);
  browse.SetMode(FB_FOLDER);
  browse.SetInitialPath(folder);
  if (browse.DoModal() != IDOK) return false;
  folder = browse.GetPathName();
  return true;
}

void CDlgStart::RunAdminDialog() {
  CAdminDlg dlg(this);
  dlg.DoModal();
}

CString CDlgStart::OpenJobName() const {
  CLindquayApp* app = GetLindquayApp();
  if (!app) return CString();
  CString folder = app->GetJobFolder();
  if (folder.Right(1) == L"\\") folder = folder.Left(folder.GetLength() - 1);
  return folder.IsEmpty() ? CString() : job_lastComponent(folder);
}

void CDlgStart::CloseOpenJob() {
  if (CLindquayApp* app = GetLindquayApp())
    if (CDocTemplate* t = app->GetFirstDocTemplate()) t->OpenDocumentFile(nullptr);
}

BOOL CDlgStart::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case kNew: NewJob(); return TRUE;
    case kDelete: DeleteJob(); return TRUE;
    case kDataFolder: ChooseDataFolder(); return TRUE;
    case kAdmin: RunAdminDialog(); return TRUE;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}

BOOL CDlgStart::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGrid)) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  if (nm->hdr.code == static_cast<UINT>(NM_CLICK) && nm->iRow == 0 && nm->iColumn >= 0) {
    SetSort(nm->iColumn);
  } else if (nm->hdr.code == static_cast<UINT>(NM_DBLCLK) && nm->iRow >= 1 &&
             nm->iRow <= static_cast<int>(m_jobs.size())) {
    SelectJob(m_jobs[nm->iRow - 1].name);
    OnOK();
  }
  return TRUE;
}

void CDlgStart::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  const int w = r.Width();
  CLindquayApp* app = GetLindquayApp();
  const bool landscape = app && app->IsLandscape();
  const int w1 = landscape ? w / 4 - 1 : static_cast<int>(0.3 * w) - 1;
  const int w2 = landscape ? w / 4 - 1 : static_cast<int>(0.2 * w) - 1;
  const int h = GetKeyHeight();
  const int y = r.bottom + 1;
  int x = r.left + 1;
  if (m_pKeys[1]) m_pKeys[1]->MoveWindow(x, y, w1, h);
  x += w1 + 1;
  if (CWnd* b = GetDlgItem(kDelete)) b->MoveWindow(x, y, w2, h);
  x += w2 + 1;
  if (CWnd* b = GetDlgItem(kNew)) b->MoveWindow(x, y, w2, h);
  x += w2 + 1;
  if (m_pKeys[0]) m_pKeys[0]->MoveWindow(x, y, r.right - 1 - x, h);
  // The administrator button, with its label, ends the data-folder row.
  const int admin = std::min(110, w / 3);
  if (CWnd* b = GetDlgItem(kDataFolder)) b->MoveWindow(r.left + 1, r.top + 1, w - 3 - admin, 32);
  if (CWnd* b = GetDlgItem(kAdmin)) b->MoveWindow(r.right - 1 - admin, r.top + 1, admin, 32);
  if (CGridCtrl* grid = Grid()) {
    grid->MoveWindow(r.left + 1, r.top + 34, w - 2, r.Height() - 35);
    grid->SetColumnWidth(0, static_cast<int>(0.55 * w));
    grid->SetColumnWidth(1, w - 2 - static_cast<int>(0.55 * w) - 4);
  }
}
