#include "app/shell/SettingsDlg.h"
#include "app/shell/MapService.h"

#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/Prompt.h"

namespace {
constexpr UINT kTree = 2578;

// The value of a combo row's selected entry; keep when none is selected, so a setting that no
// entry carries is not overwritten by an accident of the list.
int SelectedOr(COptionTreeItemComboBox* row, int keep) {
  if (!row || !row->GetSafeHwnd()) return keep;
  const unsigned long v = ComboGetSelData(row);
  return v == static_cast<unsigned long>(CB_ERR) ? keep : static_cast<int>(v);
}
bool CheckOf(COptionTreeItemCheckBox* row, bool keep) { return row ? row->GetCheck() != FALSE : keep; }

// A range field holds digits only; empty is not a number.
bool ReadWhole(COptionTreeItemEdit* row, int& value) {
  const CString text = row->GetWindowText().Trim();
  if (text.IsEmpty() || text.GetLength() > 9 || text.SpanIncluding(L"0123456789") != text) return false;
  value = row->GetInt();
  return true;
}
}  // namespace

CSettingsDlg::CSettingsDlg(CWnd* parent) : CXGDialog(92, parent) {
  if (CLindquayApp* app = GetLindquayApp()) m_strLanguage = app->Settings().language;
}

CSettingsDlg::~CSettingsDlg() {
  if (m_pTree) {
    m_pTree->DestroyWindow();
    delete m_pTree;
  }
}

BOOL CSettingsDlg::DestroyWindow() {
  // The rows go with the tree's window: none of them is reached again (the next opening
  // builds its own).
  if (m_pTree) m_pTree->DestroyWindow();
  m_rows = Rows();
  return CXGDialog::DestroyWindow();
}

int CSettingsDlg::Open(int group) {
  // Every opening shows the settings as they are now, on the group asked for: rows left from
  // an earlier opening (another group, or edits that were cancelled) are built anew. Only a
  // dialog that is up on the same group is just brought forward.
  if (GetSafeHwnd() && !(IsWindowVisible() && group == m_nGroup)) CloseModeless();
  m_nGroup = group;
  return ShowModeless(1);
}

BOOL CSettingsDlg::OnInitDialog() {
  SetTitle(ShellText(28871));
  SetHelpPage(L"Program_Settings.htm");
  CXGDialog::OnInitDialog();
  CRect rc;
  GetClientRect(&rc);
  rc.DeflateRect(20, 20);
  if (!m_pTree) m_pTree = new COptionTree;
  // Only the rows built below are this opening's.
  m_rows = Rows();
  if (!m_pTree->Create(WS_CHILD | WS_VISIBLE, rc, this, 24, kTree)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  m_pTree->SetNotifyTarget(TRUE, this);
  if (m_nGroup == 0) BuildDisplay();
  if (m_nGroup == 0) BuildNumbering();
  if (m_nGroup == 0 || m_nGroup == 3) BuildLabels();
  if (m_nGroup == 0 || m_nGroup == 1) BuildStaking();
  if (m_nGroup == 0) BuildGeneral();
  COptionTreeItem* open = m_nGroup == 1 ? m_rows.staking : m_nGroup == 3 ? m_rows.labels : nullptr;
  if (open) {
    for (COptionTreeItem* r = open; r; r = r->GetChild()) r->Expand(TRUE);
    m_pTree->UpdateView();
    m_pTree->ScrollToItem(open);
  }
  m_pTree->SetFocus();
  m_bFirstPaint = 1;
  return FALSE;
}

COptionTreeItemComboBox* CSettingsDlg::AddCombo(COptionTreeItem* group, UINT label,
                                                std::initializer_list<std::pair<UINT, int>> entries, int value) {
  auto* row = new COptionTreeItemComboBox;
  m_pTree->InsertItem(row, group, ShellText(label));
  if (row->CreateComboItem(0)) {
    for (const auto& e : entries) ComboAddItem(row, ShellText(e.first), static_cast<unsigned long>(e.second));
    row->SetCurSel(-1);
    for (int i = 0; i < row->GetCount(); ++i)
      if (static_cast<int>(row->GetItemData(i)) == value) row->SetCurSel(i);
  }
  return row;
}

COptionTreeItemCheckBox* CSettingsDlg::AddCheck(COptionTreeItem* group, UINT label, bool on) {
  auto* row = new COptionTreeItemCheckBox;
  m_pTree->InsertItem(row, group, ShellText(label));
  row->CreateCheckBoxItem(on ? TRUE : FALSE, OT_CHECKBOX_SHOWCHECK);
  return row;
}

COptionTreeItemEdit* CSettingsDlg::AddEdit(COptionTreeItem* group, UINT label, DWORD options, const CString& text,
                                           int pointMode) {
  auto* row = new COptionTreeItemEdit;
  m_pTree->InsertItem(row, group, ShellText(label));
  if (row->CreateEditItem(options, 0)) {
    row->SetWindowText(text);
    if (pointMode) row->Init(static_cast<unsigned int>(pointMode), this);
  }
  return row;
}

void CSettingsDlg::BuildDisplay() {
  const ProgramSettings& s = GetLindquayApp()->Settings();
  m_rows.display = m_pTree->InsertItem(new COptionTreeItem, nullptr, ShellText(28872));
  m_rows.theme = AddCombo(m_rows.display, 28875, {{28876, 0}, {28877, 1}, {28878, 2}, {28879, 3}}, s.displayTheme);
  m_rows.largeFont = AddCombo(m_rows.display, 28887, {{28888, 0}, {28889, 1}}, s.largeFont);
}

void CSettingsDlg::BuildNumbering() {
  CLindquayApp* app = GetLindquayApp();
  const ProgramSettings& s = app->Settings();
  m_rows.numbering = m_pTree->InsertItem(new COptionTreeItem, nullptr, ShellText(28923));
  m_rows.coordOrder = AddCombo(m_rows.numbering, 28965, {{28966, 1}, {28967, 2}, {28968, 3}},
                               app->GetSurveyUtility().m_nCoordinateOrder);
  m_rows.alphaIds = AddCheck(m_rows.numbering, 28924, s.alphaNumericIds != 0);
  CString v;
  v.Format(L"%d", s.pointIdRangeMin);
  m_rows.rangeMin = AddEdit(m_rows.numbering, 28925, OT_EDIT_NUMERICAL, v);
  v.Format(L"%d", s.pointIdRangeMax);
  m_rows.rangeMax = AddEdit(m_rows.numbering, 28926, OT_EDIT_NUMERICAL, v);
  m_rows.rangeMin->SetReadOnly(s.alphaNumericIds ? TRUE : FALSE);
  m_rows.rangeMax->SetReadOnly(s.alphaNumericIds ? TRUE : FALSE);
  m_rows.promptDesc = AddCheck(m_rows.numbering, 28928, s.promptNewDesc != 0);
  m_rows.timeStamp = AddCheck(m_rows.numbering, 28964, s.timeStamp != 0);
}

void CSettingsDlg::BuildLabels() {
  const ProgramSettings& s = GetLindquayApp()->Settings();
  m_rows.labels = m_pTree->InsertItem(new COptionTreeItem, nullptr, ShellText(28972));
  m_rows.labelId = AddCheck(m_rows.labels, 28973, s.labelId != 0);
  m_rows.labelDesc = AddCheck(m_rows.labels, 28974, s.labelDesc != 0);
  m_rows.labelElev = AddCheck(m_rows.labels, 28975, s.labelElev != 0);
  m_rows.labelLod = AddCheck(m_rows.labels, 28976, s.labelLod != 0);
}

void CSettingsDlg::BuildStaking() {
  CLindquayApp* app = GetLindquayApp();
  const StakeoutSettings& s = app->GetStakeoutServices().Settings();
  m_rows.staking = m_pTree->InsertItem(new COptionTreeItem, nullptr, ShellText(28969));
  // The tolerance is kept in metres and edited in the job's length unit.
  m_rows.tolerance = AddEdit(m_rows.staking, 28930, 0, app->GetSurveyUtility().FormatDistance(s.tolerance, 1, 0, -1));
  const UINT inst = app->GetInstType();
  if (inst == 4 || inst == 16 || inst == 32)
    m_rows.refMode = AddCombo(m_rows.staking, 28883, {{28884, 0}, {28935, 4}, {28936, 6}}, s.refMode);
  else
    m_rows.refMode =
        AddCombo(m_rows.staking, 28883, {{28884, 0}, {28933, 1}, {28934, 2}, {28935, 4}, {28936, 6}}, s.refMode);
  // Point names can only be entered while the job's points are there to pick from.
  if (!app->GetJobFolder().IsEmpty()) {
    m_rows.refPnt = AddEdit(m_rows.staking, 28937, 0, s.refPnt, 312);
    m_rows.refLine1 = AddEdit(m_rows.staking, 29005, 0, s.refLine1, 312);
    m_rows.refLine2 = AddEdit(m_rows.staking, 29006, 0, s.refLine2, 312);
    ShowReferenceRows();
  }
  m_rows.addToId = AddEdit(m_rows.staking, 28939, 0, s.addToId);
  m_rows.turn3D = AddCombo(m_rows.staking, 28940, {{28941, 0}, {28942, 1}}, s.turn3D);
  m_rows.lineMode = AddCombo(m_rows.staking, 28943, {{28944, 0}, {28945, 1}, {28946, 2}}, s.lineMode);
  m_rows.robotic = AddCheck(m_rows.staking, 28947, s.roboticMode != 0);
}

void CSettingsDlg::BuildGeneral() {
  const ProgramSettings& s = GetLindquayApp()->Settings();
  m_rows.general = m_pTree->InsertItem(new COptionTreeItem, nullptr, ShellText(28907));
  m_rows.language = new COptionTreeItemStatic;
  m_pTree->InsertItem(m_rows.language, m_rows.general, ShellText(28959));
  m_rows.language->CreateStaticItem(0);
  SetLanguage(m_strLanguage);
  m_rows.startTips = AddCheck(m_rows.general, 28908, s.startTips > 0);
  m_rows.traceLog = AddCheck(m_rows.general, 28909, s.traceLog != 0);
  m_rows.bluetooth = AddCheck(m_rows.general, 28970, s.bluetoothOff == 0);
  if (GetLindquayApp()->IsAdminMode(0)) {
    m_rows.adminPassword = new COptionTreeItemStatic;
    m_pTree->InsertItem(m_rows.adminPassword, m_rows.general, ShellText(28995));
    m_rows.adminPassword->CreateStaticItem(0);
    m_rows.adminPassword->SetStaticText(s.adminPasswordHash.IsEmpty() ? ShellText(28996) : CString(L"********"));
  }
}

void CSettingsDlg::ChangeAdminPassword() {
  CLindquayApp* app = GetLindquayApp();
  if (!app || !app->IsAdminMode(1)) return;
  CPrompt first(ShellText(28995), this);
  if (first.AskPassword(ShellText(28997), 64) != IDOK || first.GetInputText().IsEmpty()) return;
  CPrompt second(ShellText(28995), this);
  if (second.AskPassword(ShellText(28998), 64) != IDOK) return;
  SetAdminPasswordFrom(first.GetInputText(), second.GetInputText());
}

int CSettingsDlg::SetAdminPasswordFrom(const CString& first, const CString& second) {
  CLindquayApp* app = GetLindquayApp();
  if (!app || !app->IsAdminMode(1) || first.IsEmpty()) return 0;
  if (first != second) {
    ShellShowMessage(ShellText(28995), ShellText(28999));
    return 0;
  }
  if (!app->SetAdminPassword(first)) return 0;
  if (m_rows.adminPassword) {
    m_rows.adminPassword->SetStaticText(L"********");
    if (m_pTree) m_pTree->UpdateView();
  }
  ShellShowMessage(ShellText(28995), ShellText(28994));
  return 1;
}

void CSettingsDlg::SetLanguage(const CString& path) {
  m_strLanguage = path;
  if (!m_rows.language) return;
  const int slash = path.ReverseFind(L'\\');
  m_rows.language->SetStaticText(path.IsEmpty() ? ShellText(28960) : path.Mid(slash + 1));
  if (m_pTree) m_pTree->UpdateView();
}

void CSettingsDlg::ShowReferenceRows() {
  const int mode = SelectedOr(m_rows.refMode, -1);
  if (m_rows.refPnt) m_rows.refPnt->m_bHidden = mode != 4;
  if (m_rows.refLine1) m_rows.refLine1->m_bHidden = mode != 7;
  if (m_rows.refLine2) m_rows.refLine2->m_bHidden = mode != 7;
  if (m_pTree) m_pTree->UpdateView();
}

BOOL CSettingsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NMOPTIONTREE*>(lParam);
  if (!nm || nm->hdr.idFrom != kTree) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  COptionTreeItem* row = nm->otiItem;
  if (!row) return TRUE;
  const int code = static_cast<int>(nm->hdr.code);
  if (code == OT_NOTIFY_ITEMCHANGED) {
    if (row == m_rows.alphaIds) {
      const BOOL ro = m_rows.alphaIds->GetCheck();
      m_rows.rangeMin->SetReadOnly(ro);
      m_rows.rangeMax->SetReadOnly(ro);
      m_pTree->UpdateView();
    } else if (row == m_rows.refMode) {
      ShowReferenceRows();
    }
  } else if (code == OT_NOTIFY_CLICK && row == m_rows.language) {
    ChooseLibrary();
  } else if (code == OT_NOTIFY_CLICK && row && row == m_rows.adminPassword) {
    ChangeAdminPassword();
  }
  return TRUE;
}

void CSettingsDlg::ChooseLibrary() {
  CMenu1Dlg menu(this);
  menu.SetTitle(ShellText(28961));
  menu.AddItem(ShellText(28960), 1, 0);
  menu.AddItem(ShellText(28962), 2, 0);
  if (menu.DoModal(0) != 8) return;
  if (menu.GetSelectedItem() == 1) {
    SetLanguage(CString());
    return;
  }
  CFileBrowse browse(this);
  browse.SetTitle(ShellText(28961));
  browse.SetMode(258);
  browse.SetInitialPath(GetLindquayApp()->GetProgramFolder());
  browse.SetFilter(L"res*.dll");
  if (browse.DoModal() == IDOK) SetLanguage(browse.GetFilePath());
}

COptionTreeItem* CSettingsDlg::FindError(CString& message, double& tolerance) {
  if (m_rows.rangeMin && m_rows.rangeMax) {
    int lo = 0, hi = 0;
    const bool loOk = ReadWhole(m_rows.rangeMin, lo);
    const bool hiOk = ReadWhole(m_rows.rangeMax, hi);
    if (!loOk || !hiOk || lo >= hi) {
      message = ShellText(28971);
      return !loOk || hiOk ? m_rows.rangeMin : m_rows.rangeMax;
    }
  }
  if (m_rows.tolerance) {
    const CString text = m_rows.tolerance->GetWindowText().Trim();
    // Refused below with the tolerance's own message, so the reading itself shows none.
    tolerance = text.IsEmpty() ? kNullValue : GetLindquayApp()->GetSurveyUtility().ReadDistance(text, 0, 1);
    if (tolerance == kNullValue || tolerance < 0.0) {
      message = ShellText(28977);
      return m_rows.tolerance;
    }
  }
  return nullptr;
}

void CSettingsDlg::RefuseAt(COptionTreeItem* row, const CString& message) {
  ShellShowMessage(GetTitle(), message);
  m_pTree->EnsureItemVisible(row);
  m_pTree->SelectBranch(m_pTree->GetRootItem(), FALSE);
  row->Select(TRUE);
  m_pTree->SetFocusedItem(row);
  m_pTree->SetFocus();
  m_pTree->UpdateView();
}

void CSettingsDlg::OnOK() {
  CLindquayApp* app = GetLindquayApp();
  if (!app) return;
  CString message;
  double tolerance = 0.0;
  if (COptionTreeItem* bad = FindError(message, tolerance)) {
    RefuseAt(bad, message);
    return;
  }
  ProgramSettings& s = app->Settings();
  CSurveyUtility& unit = app->GetSurveyUtility();
  bool notice = false;
  if (m_rows.display) {
    const int theme = SelectedOr(m_rows.theme, s.displayTheme), large = SelectedOr(m_rows.largeFont, s.largeFont);
    notice |= theme != s.displayTheme || large != s.largeFont;
    s.displayTheme = theme;
    s.largeFont = large;
  }
  if (m_rows.general) {
    if (m_strLanguage != s.language) {
      app->SetLanguageDll(m_strLanguage);
      notice = true;
    }
    if (!m_rows.startTips->GetCheck()) s.startTips = -1;
    else if (s.startTips < 1) s.startTips = 1;
    s.traceLog = CheckOf(m_rows.traceLog, s.traceLog) ? 1 : 0;
    s.bluetoothOff = CheckOf(m_rows.bluetooth, s.bluetoothOff == 0) ? 0 : 1;
  }
  if (m_rows.numbering) {
    const int order = SelectedOr(m_rows.coordOrder, unit.m_nCoordinateOrder);
    notice |= order != unit.m_nCoordinateOrder;
    unit.m_nCoordinateOrder = s.coordinateOrder = order;
    s.alphaNumericIds = CheckOf(m_rows.alphaIds, s.alphaNumericIds) ? 1 : 0;
    s.pointIdRangeMin = m_rows.rangeMin->GetInt();
    s.pointIdRangeMax = m_rows.rangeMax->GetInt();
    s.promptNewDesc = CheckOf(m_rows.promptDesc, s.promptNewDesc) ? 1 : 0;
    s.timeStamp = CheckOf(m_rows.timeStamp, s.timeStamp) ? 1 : 0;
  }
  if (m_rows.staking) {
    StakeoutSettings& k = app->GetStakeoutServices().Settings();
    k.tolerance = tolerance;
    k.refMode = SelectedOr(m_rows.refMode, k.refMode);
    if (m_rows.refPnt) k.refPnt = m_rows.refPnt->GetWindowText();
    if (m_rows.refLine1) k.refLine1 = m_rows.refLine1->GetWindowText();
    if (m_rows.refLine2) k.refLine2 = m_rows.refLine2->GetWindowText();
    k.addToId = m_rows.addToId->GetWindowText();
    k.turn3D = SelectedOr(m_rows.turn3D, k.turn3D);
    k.lineMode = SelectedOr(m_rows.lineMode, k.lineMode);
    k.roboticMode = CheckOf(m_rows.robotic, k.roboticMode) ? 1 : 0;
  }
  if (m_rows.labels) {
    s.labelId = CheckOf(m_rows.labelId, s.labelId) ? 1 : 0;
    s.labelDesc = CheckOf(m_rows.labelDesc, s.labelDesc) ? 1 : 0;
    s.labelElev = CheckOf(m_rows.labelElev, s.labelElev) ? 1 : 0;
    s.labelLod = CheckOf(m_rows.labelLod, s.labelLod) ? 1 : 0;
  }
  app->SaveSettings();
  tw::shell::GetMapService().UpdateMap(0);
  if (notice) ShellShowMessage(GetTitle(), ShellText(28958));
  Leave(1);
}

void CSettingsDlg::OnCancel() { Leave(0); }

void CSettingsDlg::Leave(int ok) {
  HideModeless();
  CLindquayApp* app = GetLindquayApp();
  if (!app) return;
  // Opened by the stake bar: the bar goes on, no menu comes back.
  if (m_nGroup == 1) {
    app->GetStakeoutServices().OnSettingsChanged(ok);
    return;
  }
  if (CMainFrame* frame = app->GetMainFrame()) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

void CSettingsDlg::OnPaint() {
  CXGDialog::OnPaint();
  if (!m_bFirstPaint || !m_pTree) return;
  CRect r;
  GetClientRect(&r);
  RecalcLayout(&r);
  m_pTree->MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 3);
  m_bFirstPaint = 0;
}
