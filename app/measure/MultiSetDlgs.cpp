/*
 * Runs the dialogs of a rounds session. The list owns the target records, and its selection
 * decides what OnOK aims at and what OnShowRounds opens. The rounds dialog borrows pointers to the
 * selected target and the backsight, so both records must outlive it. Its Refresh reduces them
 * again and redraws the summary, residuals and store key, which is how a toggled reading takes
 * effect. Storing a foresight first brings the current setup in line with the mean backsight, then
 * hands the mean to the survey manager and marks the target stored.
 */
#include "app/measure/MultiSetDlgs.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/JobPointsCalls.h"

#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/SurveyManager.h"
#include "platform/framework/TreeList.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/PntNames.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {

constexpr const wchar_t* kHelpPage = L"measurement_mode_muti_set.htm";
// The robotic model whose prism search is changed for rounds, and its search modes.
constexpr unsigned kRoboticModel = 0x20001;
constexpr int kRoundsSearchMode = 32;

// The numbered text is itself the format string, so it must take exactly one string argument.
CString Fmt(int id, const CString& a) {
  CString t;
  t.Format(host::Text(id).GetString(), a.GetString());
  return t;
}

// Attaches the grid to the control the template supplies, or creates a small child window when
// there is none; its real size comes from OnPaint. A grid that is already attached is left alone.
void TakeGrid(CWnd* dlg, CGridCtrl& grid, int id) {
  if (CWnd* w = dlg->GetDlgItem(id)) {
    if (w != &grid) grid.SubclassDlgItem(id, dlg);
  }
  if (!grid.GetSafeHwnd()) grid.Create(CRect(0, 0, 10, 10), dlg, id);
  if (grid.GetSafeHwnd()) grid.ShowWindow(SW_SHOW);
}

}  // namespace

// --- the targets list ------------------------------------------------------------------------------------

CMultiSetListDlg::CMultiSetListDlg(SurveyManager& manager)
    : CMeasureDialog(kTemplate), m_manager(manager), m_grid(std::make_unique<CGridCtrl>()) {
  // The window class has to be registered before the dialog window is created, or a template
  // control of that class could not be made.
  tw::grid::RegisterGridClass();
  ResetTargets(CString());
}

CMultiSetListDlg::~CMultiSetListDlg() = default;

// Clearing the list destroys the records, so the selection is dropped and pointers handed out
// earlier become invalid. The backsight goes in first and therefore takes grid row 1.
void CMultiSetListDlg::ResetTargets(const CString& backsightName) {
  m_targets.clear();
  m_pSelected = nullptr;
  auto bs = std::make_unique<structMultiSetListRec>();
  bs->name = backsightName.IsEmpty() ? host::Text(23214) : backsightName;
  bs->type = L"BS";
  bs->stored = 1;
  m_pBacksight = bs.get();
  m_targets.push_back(std::move(bs));
}

// Each record has its own allocation, so the returned pointer stays valid while the vector grows,
// until ResetTargets. The name test covers the backsight too.
structMultiSetListRec* CMultiSetListDlg::AddTarget(const CString& name) {
  for (const auto& t : m_targets)
    if (t->name == name) return nullptr;
  auto t = std::make_unique<structMultiSetListRec>();
  t->name = name;
  t->type = L"FS";
  m_targets.push_back(std::move(t));
  return m_targets.back().get();
}

bool CMultiSetListDlg::AddObservation(CString name, const TSObservation& obs) {
  if (name.IsEmpty()) name = host::Text(23214);
  for (const auto& t : m_targets) {
    if (t->name != name) continue;
    AddReading(*t, obs);
    return true;
  }
  return false;
}

// A selected target takes precedence over typed text. Without one, the live field is read while
// the window exists, and otherwise the text saved when the list was closed.
CString CMultiSetListDlg::GetTargetName() const {
  if (m_pSelected) return m_pSelected->name;
  CString text = m_strNameEdit;
  if (GetSafeHwnd()) {
    if (CWnd* e = GetDlgItem(kName)) e->GetWindowText(text);
  }
  return text;
}

// Grid row 0 holds the headings, so index 0 is row 1. A null or unknown target gives -1, which
// callers can test with row > 0.
int CMultiSetListDlg::RowOf(const structMultiSetListRec* target) const {
  for (size_t i = 0; i < m_targets.size(); ++i)
    if (m_targets[i].get() == target) return static_cast<int>(i) + 1;
  return -1;
}

BOOL CMultiSetListDlg::OnInitDialog() {
  // Ticking the notice's option switches the instructions off for later runs, and the choice is
  // saved at once.
  if (host::MultisetInstructions()) {
    CString text;
    for (int id : {23185, 23186, 23187, 23188, 23195, 23196, 23197, 23198, 23199}) text += host::Text(id);
    const int ticked = host::NoticeWithOption(host::Text(23184), text, host::Text(23203), kHelpPage);
    host::SetMultisetInstructions(ticked ? 0 : 1);
    host::SaveSettings();
  }
  SetTitle(host::Text(23201));
  SetHelpPage(kHelpPage);
  SetKeyLayout(3);
  SetLeftKey(host::Text(23202), 0);
  SetMiddleKey(host::Text(23204), 0);
  CMeasureDialog::OnInitDialog();
  if (CWnd* b = GetDlgItem(kAdd)) b->SetWindowText(host::Text(23205));
  if (CWnd* b = GetDlgItem(kNextName)) b->SetWindowText(host::Text(23216));
  if (CButton* c = static_cast<CButton*>(GetDlgItem(kAutoTurn))) {
    c->EnableWindow(instrument::CanTurn() ? TRUE : FALSE);
    c->SetCheck(m_bAutoTurn ? BST_CHECKED : BST_UNCHECKED);
  }
  TakeGrid(this, *m_grid, kGrid);
  if (m_grid->GetSafeHwnd()) {
    SetUpListGrid(*m_grid, 5);
    // The image list is a member and is made once, then reused when the dialog is opened again. If
    // creation fails it is dropped, and the grid runs without images.
    if (!m_images) {
      m_images = std::make_unique<CImageList>();
      if (!m_images->Create(430, 16, 1, RGB(255, 255, 255))) m_images.reset();
    }
    if (m_images) m_grid->SetImageList(m_images.get());
    for (int c = 0; c < 5; ++c) m_grid->SetItemText(0, c, host::Text(23206 + c));
  }
  FillGrid();
  // The selection outlives the window, so it is shown again in the refilled grid.
  const int row = RowOf(m_pSelected);
  if (row > 0 && m_grid->GetSafeHwnd()) {
    m_grid->SetSelectedRange(row, 0, row, 4);
    m_grid->EnsureVisible(row, 0);
  }
  EnableKeys();
  if (CWnd* e = GetDlgItem(kName)) {
    e->SetWindowText(CString());
    if (!m_pSelected) {
      e->SetFocus();
      // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move
      // the focus to its default control.
      return FALSE;
    }
  }
  return TRUE;
}

// Rewrites each row from m_targets, so it must run again after a target is added or its counts,
// name or stored state change. It does nothing until the grid window exists.
void CMultiSetListDlg::FillGrid() {
  if (!m_grid->GetSafeHwnd()) return;
  CGridCtrl& g = *m_grid;
  g.SetRowCount(static_cast<int>(m_targets.size()) + 1);
  for (size_t i = 0; i < m_targets.size(); ++i) {
    const structMultiSetListRec& t = *m_targets[i];
    const int row = static_cast<int>(i) + 1;
    g.SetItemData(row, 0, reinterpret_cast<LPARAM>(&t));
    g.SetItemText(row, 0, t.name);
    g.SetItemText(row, 1, t.type);
    CString n;
    n.Format(L"%d", t.face1);
    g.SetItemText(row, 2, n);
    n.Format(L"%d", t.face2);
    g.SetItemText(row, 3, n);
    // The backsight is not stored as a foresight, so its last column has a text and no image; a
    // foresight shows image 13 once stored and 12 before.
    if (&t == m_pBacksight) {
      g.SetItemText(row, 4, host::Text(23211));
      g.SetItemImage(row, 4, -1);
    } else {
      g.SetItemText(row, 4, CString());
      g.SetItemImage(row, 4, t.stored ? 13 : 12);
    }
  }
  g.ExpandColumnsToFit(TRUE);
  g.Invalidate();
}

// A stored foresight has measurable set to 0, so key 0 goes off for it, while key 2 needs only a
// selection and its rounds can still be opened.
void CMultiSetListDlg::EnableKeys() {
  if (!GetSafeHwnd()) return;
  if (CButton* k = GetKey(0)) k->EnableWindow(m_pSelected && m_pSelected->measurable ? TRUE : FALSE);
  if (CButton* k = GetKey(2)) k->EnableWindow(m_pSelected ? TRUE : FALSE);
}

void CMultiSetListDlg::SelectRow(int row) {
  if (row <= 0 || row > static_cast<int>(m_targets.size())) return;
  m_pSelected = m_targets[static_cast<size_t>(row) - 1].get();
  EnableKeys();
  if (CWnd* e = GetDlgItem(kName)) e->SetWindowText(CString());
}

void CMultiSetListDlg::OnAddTarget() {
  CString name;
  if (CWnd* e = GetDlgItem(kName)) e->GetWindowText(name);
  name.Trim();
  if (name.IsEmpty()) return;
  // The job's points are checked first, so a name already used there never creates a target. Both
  // refusals end in the same message, with the text selected for retyping.
  structMultiSetListRec* t = points::NameExists(name) ? nullptr : AddTarget(name);
  if (!t) {
    host::Message(GetTitle(), host::Text(23212));
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(kName))) {
      e->SetSel(0, -1);
      e->SetFocus();
    }
    return;
  }
  m_pSelected = t;
  FillGrid();
  const int row = RowOf(t);
  if (m_grid->GetSafeHwnd()) {
    m_grid->SetSelectedRange(row, 0, row, 4);
    m_grid->EnsureVisible(row, 0);
  }
  if (CWnd* e = GetDlgItem(kName)) e->SetWindowText(CString());
  EnableKeys();
}

void CMultiSetListDlg::OnNextName() {
  CString name = m_manager.GetNextPointIdStr();
  CPntNames names;
  names.SetMaxNameLen(32);
  auto taken = [&](const CString& n) {
    if (points::NameExists(n)) return true;
    for (const auto& t : m_targets)
      if (t->name == n) return true;
    return false;
  };
  // Steps on until the name is free among both job points and targets. An empty name ends the
  // loop, and the guard bounds it if stepping finds no free name; OnAddTarget checks the result
  // again.
  for (int guard = 0; guard < 100000 && !name.IsEmpty() && taken(name); ++guard) names.IncrementName(name);
  if (CWnd* e = GetDlgItem(kName)) e->SetWindowText(name);
}

void CMultiSetListDlg::SetRoundsSearchMode() {
  if (instrument::ModelCode() != kRoboticModel) return;
  const int mode = instrument::SearchMode();
  if (mode != 1024 && mode != 4096) return;
  // Only the first replaced mode is remembered. If 1024 was replaced and the instrument is later
  // found in 4096, the restore still goes back to 1024.
  if (!m_bSearchChanged) m_nOldSearchMode = mode;
  m_bSearchChanged = 1;
  instrument::SetSearchMode(kRoundsSearchMode);
  host::Message(GetTitle(), host::Text(23219));
}

// The mode is put back only if the same model is connected and still in the rounds mode, so a mode
// chosen in the meantime is kept. The flag is cleared either way, which makes a second call do
// nothing.
void CMultiSetListDlg::RestoreSearchMode() {
  if (!m_bSearchChanged) return;
  m_bSearchChanged = 0;
  if (instrument::ModelCode() != kRoboticModel || instrument::SearchMode() != kRoundsSearchMode) return;
  instrument::SetSearchMode(m_nOldSearchMode);
  host::Message(GetTitle(), host::Text(23218));
}

void CMultiSetListDlg::OnAutoTurn() {
  if (CButton* c = static_cast<CButton*>(GetDlgItem(kAutoTurn))) m_bAutoTurn = c->GetCheck() == BST_CHECKED ? 1 : 0;
  if (m_bAutoTurn) SetRoundsSearchMode();
}

void CMultiSetListDlg::OnOK() {
  if (!m_pSelected) return;
  if (CWnd* e = GetDlgItem(kName)) e->GetWindowText(m_strNameEdit);
  instrument::SetPrismTarget(m_pSelected == m_pBacksight ? 2 : 1);
  // A target without readings has no known direction, so the instrument is turned only from the
  // second reading on.
  if (instrument::CanTurn() && !m_pSelected->readings.empty() && m_bAutoTurn) {
    const structMultiSetObsRec* first = nullptr;
    for (const auto& r : m_pSelected->readings)
      if (r.used && !first) first = &r;
    if (first && defined(first->obs.HorizAngle) && defined(first->obs.Zenith)) {
      // The stored angle may lie outside 0 to 360 after AddReading's shift, so it is normalized
      // before it is sent.
      double hz = normang(first->obs.HorizAngle), zenith = first->obs.Zenith;
      // Readings are held on face 1, and the turn goes to face 2 when that has fewer used
      // readings. With counts of 2 and 1, a reading of 30 and 80 becomes 210 and 280; with equal
      // counts it stays on face 1.
      if (m_pSelected->face2 < m_pSelected->face1) ChangeFace(hz, zenith);
      SetRoundsSearchMode();
      instrument::TurnTo(hz, zenith);
    }
  }
  EndDialog(IDOK);
}

void CMultiSetListDlg::OnCancel() {
  // The first unstored foresight raises the question, and the break keeps it from being asked
  // again for others. Declining returns before the search mode is touched, so the list stays open
  // unchanged.
  for (const auto& t : m_targets) {
    if (t.get() == m_pBacksight || t->stored) continue;
    if (!host::AskYesNo(GetTitle(), host::Text(23213))) return;
    break;
  }
  RestoreSearchMode();
  if (CWnd* e = GetDlgItem(kName)) e->GetWindowText(m_strNameEdit);
  EndDialog(IDCANCEL);
}

void CMultiSetListDlg::OnShowRounds() {
  if (!m_pSelected) return;
  CMultiSetObsDlg dlg(m_manager);
  dlg.SetTargets(m_pSelected, m_pBacksight);
  dlg.DoModal();
  // The rounds dialog may have toggled readings, or stored and renamed the target, so the rows and
  // keys are renewed after it closes.
  FillGrid();
  EnableKeys();
}

void CMultiSetListDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  const int w = r.Width();
  // The top row is divided by the width: at 240, the name takes 2 to 82, the add button 84 to 124,
  // the next-name button 126 to 166 and the check box 168 to 238.
  if (CWnd* e = GetDlgItem(kName)) e->MoveWindow(r.left + 2, r.top + 4, w / 3, 22);
  if (CWnd* b = GetDlgItem(kAdd)) b->MoveWindow(r.left + 4 + w / 3, r.top + 3, w / 6, 24);
  if (CWnd* b = GetDlgItem(kNextName)) b->MoveWindow(r.left + 6 + w / 2, r.top + 3, w / 6, 24);
  if (CWnd* c = GetDlgItem(kAutoTurn)) c->MoveWindow(r.left + 8 + 2 * w / 3, r.top + 6, w / 3 - 10, 18);
  if (m_grid->GetSafeHwnd()) m_grid->MoveWindow(r.left + 1, r.top + 30, w - 2, r.Height() - 30);
}

BOOL CMultiSetListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  switch (id) {
    case kAdd: OnAddTarget(); return TRUE;
    case kNextName: OnNextName(); return TRUE;
    case kAutoTurn: OnAutoTurn(); return TRUE;
    case static_cast<int>(kMiddleKey): OnShowRounds(); return TRUE;
    default: break;
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

BOOL CMultiSetListDlg::PreTranslateMessage(MSG* msg) {
  // Enter in the name field adds the target it names.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    CWnd* e = GetDlgItem(kName);
    // Enter is consumed here so that it does not go on to the base dialog's own key handling.
    if (e && (msg->hwnd == e->GetSafeHwnd() || GetFocus() == e)) {
      OnAddTarget();
      return TRUE;
    }
  }
  return CMeasureDialog::PreTranslateMessage(msg);
}

BOOL CMultiSetListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kGrid) && (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK)) {
    const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    if (nm->iRow > 0) {
      // The row is selected before the rounds open, because OnShowRounds works on m_pSelected.
      // Clicks on the heading row are consumed without effect.
      SelectRow(nm->iRow);
      if (hdr->code == NM_DBLCLK) OnShowRounds();
    }
    return TRUE;
  }
  return CMeasureDialog::OnNotify(wParam, lParam, result);
}

// --- the rounds of one target --------------------------------------------------------------------------

CMultiSetObsDlg::CMultiSetObsDlg(SurveyManager& manager)
    : CMeasureDialog(kTemplate), m_manager(manager), m_grid(std::make_unique<CGridCtrl>()) {
  tw::grid::RegisterGridClass();
}

CMultiSetObsDlg::~CMultiSetObsDlg() {
  // The dialog lives on the stack, so the manager must not keep its address; a pointer to another
  // dialog is left alone.
  if (m_manager.m_pMultiSetObsDlg == this) m_manager.m_pMultiSetObsDlg = nullptr;
}

// The setup is copied afresh from the manager each time, and the mean backsight is then written
// over the copy's observation. The backsight must already be reduced, or the record takes old
// means. The residual check comes last because it needs the finished record.
void CMultiSetObsDlg::ReduceTarget(structMultiSetListRec& target) {
  tw::measure::ReduceTarget(target);
  if (!m_pBacksight) return;
  m_record.m_orientate = m_manager.MultiSetOrientation();
  TSObservation& bs = m_record.m_orientate.m_backsightObs;
  bs.HorizAngle = m_pBacksight->meanHz;
  bs.Zenith = m_pBacksight->meanZenith;
  bs.SlopeDist = m_pBacksight->meanSlope;
  bs.TargetHeight = m_pBacksight->targetHeight;
  m_record.m_orientate.m_bBacksight = 1;
  m_manager.CheckBacksightResiduals(m_record);
}

// Relies on m_record as the latest ReduceTarget left it, so Refresh must have run since the
// readings changed. The reciprocated flag limits this to once per backsight record.
int CMultiSetObsDlg::CanReciprocate() {
  if (!m_pTarget || m_pTarget != m_pBacksight) return 0;
  if (!defined(m_pTarget->meanHz) || !defined(m_pTarget->meanZenith)) return 0;
  if (!m_record.m_orientate.IsReady(0)) return 0;
  return m_record.m_bReciprocalValid == 1 && !m_pTarget->reciprocated && m_manager.m_bTraverseReciprocate ? 1 : 0;
}

void CMultiSetObsDlg::Refresh() {
  if (!m_pTarget) return;
  // The backsight goes first because reducing the target copies the backsight's means into the
  // setup record. When the two are the same record, one pass is enough.
  if (m_pBacksight && m_pBacksight != m_pTarget) ReduceTarget(*m_pBacksight);
  ReduceTarget(*m_pTarget);
  const structMultiSetListRec& t = *m_pTarget;
  CString s, part;
  s.Format(host::Text(23251).GetString(), t.type.GetString(), t.name.GetString(), t.face1, t.face2);
  if (defined(t.meanHz) && defined(t.meanZenith)) {
    part.Format(host::Text(23253).GetString(), host::FormatAngle(t.sigmaHz).GetString(),
                host::FormatAngle(t.sigmaZenith).GetString(), host::FormatDistance(t.sigmaSlope).GetString());
    s += part;
    part.Format(host::Text(23252).GetString(), host::FormatAngle(t.meanHz).GetString(),
                host::FormatAngle(t.meanZenith).GetString(),
                defined(t.meanSlope) ? host::FormatDistance(t.meanSlope).GetString() : host::Text(23259).GetString());
    s += part;
    // A foresight shows the size of its angle from the mean backsight, or a text when there is no
    // such mean. The backsight shows the elevation residual while it can be reciprocated.
    if (&t != m_pBacksight) {
      if (m_pBacksight && defined(m_pBacksight->meanHz)) {
        double a = m_pBacksight->meanHz, b = t.meanHz;
        s += Fmt(23255, host::FormatAngle(std::fabs(difazm(a, b))));
      } else {
        s += host::Text(23254);
      }
    } else if (CanReciprocate()) {
      s += Fmt(23263, host::FormatDistance(m_record.m_dElevationResidual));
    } else {
      s += host::Text(23256);
    }
  }
  // Kept before the window test, so Summary() is current even when the dialog has no window.
  m_strSummary = s;
  if (!GetSafeHwnd()) return;
  if (CWnd* w = GetDlgItem(kSummary)) w->SetWindowText(s);
  if (m_grid->GetSafeHwnd()) {
    CGridCtrl& g = *m_grid;
    g.SetRowCount(static_cast<int>(t.readings.size()) + 1);
    for (size_t i = 0; i < t.readings.size(); ++i) {
      const structMultiSetObsRec& r = t.readings[i];
      const int row = static_cast<int>(i) + 1;
      CString v;
      g.SetItemText(row, 0, r.used ? L"[x]" : L"[ ]");
      v.Format(L"%d", r.face + 1);
      g.SetItemText(row, 1, v);
      // Angle residuals go through difazm, since plain subtraction would give 359.9 for a reading
      // of 359.9 against a mean of 0.0.
      double mh = t.meanHz, rh = r.obs.HorizAngle, mz = t.meanZenith, rz = r.obs.Zenith;
      g.SetItemText(row, 2, defined(mh) && defined(rh) ? host::FormatAngle(difazm(mh, rh)) : host::Text(23257));
      g.SetItemText(row, 3, defined(mz) && defined(rz) ? host::FormatAngle(difazm(mz, rz)) : host::Text(23258));
      // The distance residual is mean minus reading: a mean of 100.002 and a reading of 100.005
      // show -0.003.
      g.SetItemText(row, 4,
                    defined(t.meanSlope) && defined(r.obs.SlopeDist)
                        ? host::FormatDistance(t.meanSlope - r.obs.SlopeDist)
                        : host::Text(23259));
    }
    g.Invalidate();
  }
  EnableStore();
}

// Applies the same conditions as OnOK, so the key is on only when pressing it can begin the work.
// A foresight needs a mean distance as well as both angles.
void CMultiSetObsDlg::EnableStore() {
  if (!GetSafeHwnd() || !m_pTarget) return;
  const structMultiSetListRec& t = *m_pTarget;
  const bool on = &t == m_pBacksight ? CanReciprocate() != 0
                                     : !t.stored && defined(t.meanHz) && defined(t.meanZenith) && defined(t.meanSlope);
  if (CButton* k = GetKey(0)) k->EnableWindow(on ? TRUE : FALSE);
}

// The face count moves with the flag, because the list uses the counts to choose the next face.
// Leaving out the last used reading makes the means undefined, and Refresh then switches the store
// key off.
void CMultiSetObsDlg::ToggleUse(int index) {
  if (!m_pTarget || index < 0 || index >= static_cast<int>(m_pTarget->readings.size())) return;
  structMultiSetObsRec& r = m_pTarget->readings[static_cast<size_t>(index)];
  r.used = r.used ? 0 : 1;
  (r.face ? m_pTarget->face2 : m_pTarget->face1) += r.used ? 1 : -1;
  Refresh();
}

BOOL CMultiSetObsDlg::OnInitDialog() {
  SetTitle(host::Text(23242));
  SetHelpPage(kHelpPage);
  SetKeyLayout(1);
  SetLeftKey(host::Text(m_pTarget && m_pTarget == m_pBacksight ? 23262 : 23244), 0);
  SetRightKey(GetAltRightKeyText(), 0);
  CMeasureDialog::OnInitDialog();
  TakeGrid(this, *m_grid, kGrid);
  if (m_grid->GetSafeHwnd()) {
    SetUpListGrid(*m_grid, 5);
    const int widths[5] = {42, 42, 75, 75, 75};
    for (int c = 0; c < 5; ++c) {
      CString head = host::Text(23245 + c);
      // Columns 2 to 4 hold differences from the mean, so their headings get a delta in front.
      if (c >= 2) head = CString(L"\u0394") + head;
      m_grid->SetItemText(0, c, head);
      m_grid->SetColumnWidth(c, widths[c]);
    }
  }
  Refresh();
  return TRUE;
}

void CMultiSetObsDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  if (CWnd* w = GetDlgItem(kSummary)) w->MoveWindow(r.left + 2, r.top + 2, r.Width() - 4, 80);
  if (m_grid->GetSafeHwnd()) m_grid->MoveWindow(r.left + 1, r.top + 84, r.Width() - 2, r.Height() - 84);
}

BOOL CMultiSetObsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kGrid) && hdr->code == NM_CLICK) {
    const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    // Only the use column toggles; row 1 is reading 0.
    if (nm->iRow > 0 && nm->iColumn == 0) ToggleUse(nm->iRow - 1);
    return TRUE;
  }
  return CMeasureDialog::OnNotify(wParam, lParam, result);
}

void CMultiSetObsDlg::OnOK() {
  if (!m_pTarget) return;
  structMultiSetListRec& t = *m_pTarget;
  if (&t == m_pBacksight) {
    if (!CanReciprocate()) return;
    m_manager.ReciprocateTraverse(m_record);
    // Set before Refresh, so that CanReciprocate now returns 0 and the key goes off. The dialog
    // stays open.
    t.reciprocated = 1;
    Refresh();
    return;
  }
  if (t.stored || !defined(t.meanHz) || !defined(t.meanZenith) || !defined(t.meanSlope)) return;
  if (!m_pBacksight || !defined(m_pBacksight->meanHz)) {
    host::Message(GetTitle(), host::Text(23260));
    return;
  }
  // The angle spreads are in degrees and are passed in seconds: 0.0015 becomes 5.4. A refusal
  // leaves the target unstored and the dialog open.
  if (!instrument::CheckTolerances(GetTitle(), t.sigmaHz * 3600.0, t.sigmaZenith * 3600.0, t.sigmaSlope)) return;
  COrientate& current = m_manager.CurrentSetup();
  const COrientate& ms = m_manager.MultiSetOrientation();
  // With a ready orientation the whole multi-set setup replaces the current one. Otherwise the
  // current setup is kept and is only marked as having a backsight.
  if (m_record.m_orientate.IsReady(0)) {
    current = ms;
    current.m_bOriented = current.m_bBacksight = current.m_bHeight = 1;
    instrument::SetTargetHeight(host::JobToMetres(ms.m_dInstrumentHeight), 4);
  } else {
    current.m_bBacksight = 1;
  }
  // Has to follow the copy above, which would otherwise overwrite the mean backsight with the
  // setup's own observation.
  current.m_backsightObs = m_record.m_orientate.m_backsightObs;
  TSObservation mean{};
  mean.HorizAngle = t.meanHz;
  mean.Zenith = t.meanZenith;
  mean.SlopeDist = t.meanSlope;
  mean.TargetHeight = t.targetHeight;
  // Set only for the length of the store call, during which the manager can reach this dialog and
  // its rounds. It is cleared before the result is tested, so a failure leaves no pointer behind.
  m_manager.m_pMultiSetObsDlg = this;
  PNT stored{};
  const int ok = m_manager.StoreObservation(mean, 2005, t.name, &stored);
  m_manager.m_pMultiSetObsDlg = nullptr;
  if (!ok) return;
  // Reached only after a successful store. The target can no longer be measured or stored again,
  // and it takes the name the point actually received.
  t.stored = 1;
  t.measurable = 0;
  t.name = stored.name;
  EndDialog(IDOK);
}

void CMultiSetObsDlg::StoreRounds(const PNT& stored) {
  if (!m_pTarget) return;
  Seams& s = GetSeams();
  const structMultiSetListRec& t = *m_pTarget;
  // Angle tolerances come in seconds and are turned into degrees to match the spreads: 5 becomes
  // about 0.00139. The distance tolerance goes from metres to job units.
  const double tolHz = instrument::GetTolerance(4) / 3600.0, tolV = instrument::GetTolerance(5) / 3600.0;
  const double tolD = host::MetresToJob(instrument::GetTolerance(6));
  auto marker = [&](double sigma, double tol) { return sigma > tol ? host::Text(62801) : CString(); };
  CString note;
  // The temporary strings behind these pointers live until the Format call ends, so they must stay
  // inside this one statement.
  note.Format(host::Text(62802).GetString(), host::FormatAngle(t.sigmaHz).GetString(),
              marker(t.sigmaHz, tolHz).GetString(), host::FormatAngle(t.sigmaZenith).GetString(),
              marker(t.sigmaZenith, tolV).GetString(), host::FormatDistance(t.sigmaSlope).GetString(),
              marker(t.sigmaSlope, tolD).GetString());
  s.raw->WriteNote(note);
  const COrientate& ms = m_manager.MultiSetOrientation();
  s.raw->WriteLineOfSightForced(ms.m_dInstrumentHeight, t.targetHeight);
  COrientate& current = m_manager.CurrentSetup();
  const PNT* occ = current.GetOccupiedPnt();
  // The setup and round records all need the occupied point; without it only the note and the
  // heights are written.
  if (!occ) return;
  s.raw->WriteOccupyBacksight(*occ, current.GetBacksightPnt(), current.m_dBacksightAzimuth, current.m_backsightObs, 0);
  if (m_pBacksight)
    for (const auto& r : m_pBacksight->readings)
      if (r.used) s.raw->WriteRoundBacksight(*occ, current.GetBacksightPnt(), RestoreFace(r));
  // Readings left out of the mean are left out here too. A face-2 reading held as 30 and 80 is
  // written as 210 and 280, the way it was observed.
  for (const auto& r : t.readings)
    if (r.used) s.raw->WriteRoundForesight(*occ, stored, RestoreFace(r));
}
