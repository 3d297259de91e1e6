/*
 * Runs the window in which a surveyor lists, adds and edits the point pairs of a local
 * transformation and starts its computation. The pairs live in the transformation object; the pair
 * page works on a copy in m_value, m_strName and the two use flags, which OnOK writes back.
 * m_nMode selects the list or the pair page. Values that are typed, prefilled or picked on the map
 * all go into m_value, and ShowPairValues puts them on screen. Cancelling from the list writes
 * changed pairs to the raw file and brings the parameters window back.
 */
#include "app/cogo/LTPairsDlg.h"

#include <cmath>
#include <cwchar>

#include "app/cogo/LTParamDlg.h"
#include "app/cogo/LtCalls.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridList.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/base/LoadStr.h"

namespace {
// Marks a value as missing. It must equal the number that m_value starts with in the class,
// because both are tested with defined().
constexpr double kNull = -99999999.0;
CLTPairsDlg* g_pairs = nullptr;

// The pick tool calls a plain function, so the answer finds its dialog through g_pairs. The test
// covers an answer that arrives when no dialog exists.
void OnPointPickedCallback(int code, CgPointLQ* point) {
  if (g_pairs) g_pairs->PointPicked(code, point);
}

// Gives null while there is no application object, so callers need a fallback.
CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}
}  // namespace

CLTPairsDlg* GetLTPairsDlg() { return g_pairs; }

// The grid, button and edit objects exist from here on, before they have windows. Other methods
// can therefore ask them for GetSafeHwnd at any time, and the pair logic runs without a window.
CLTPairsDlg::CLTPairsDlg(CLTParamDlg* transform, CWnd* parent)
    : CXGDialog(kTemplate, parent), m_pTransform(transform), m_grid(std::make_unique<CGridCtrl>()) {
  tw::grid::RegisterGridClass();
  for (auto& b : m_btn) b = std::make_unique<CBtn>();
  for (auto& e : m_edit) e = std::make_unique<CEditEx>();
  g_pairs = this;
}

// Only a new pair that was never appended is deleted here. A pair under edit belongs to the
// transformation. g_pairs is cleared only if it still points to this object, since a later dialog
// may have replaced it.
CLTPairsDlg::~CLTPairsDlg() {
  if (m_bOwnsCurrent) delete m_pCurrent;
  if (g_pairs == this) g_pairs = nullptr;
}

void CLTPairsDlg::ShowMessage(const CString& text) { ShellShowMessage(GetTitle(), text); }

CString CLTPairsDlg::ResidualText(double v) {
  // Without this step a value such as -0.0004 would be printed as "-0.000".
  if (std::fabs(v) < 0.0005) v = 0.0;
  CString t;
  t.Format(L"%.3f", v);
  return t;
}

BOOL CLTPairsDlg::OnInitDialog() {
  SetTitle(CLoadStr(22974));
  SetKeyLayout(1);
  SetHelpPage(L"transformation_setup.htm");
  CXGDialog::OnInitDialog();
  if (CWnd* w = GetDlgItem(kGrid)) {
    // Once the control is attached, GetDlgItem returns m_grid itself, and attaching it a second
    // time must be avoided.
    if (w != m_grid.get()) m_grid->SubclassDlgItem(kGrid, this);
  }
  const int ids[4] = {kCompute, kEdit, kAdd, kPick};
  const UINT texts[4] = {22975, 22976, 22977, 22978};
  for (int i = 0; i < 4; ++i) {
    m_btn[i]->Initialize(this, ids[i], 0, CLoadStr(texts[i]).GetString(), 0, 0, 13, 0, 0);
    m_btn[i]->SetWindowText(CLoadStr(texts[i]));
  }
  const int fields[4] = {kName, kNorthing, kEasting, kElevation};
  for (int i = 0; i < 4; ++i) {
    m_edit[i]->SubclassDlgItem(fields[i], this);
    m_edit[i]->Init(i == 0 ? 312 : 256, this);
  }
  CGridCtrl& g = *m_grid;
  if (g.GetSafeHwnd()) {
    tw::SetUpListGrid(g, 6);
    for (int c = 0; c < 6; ++c) {
      // The six headings use consecutive string ids, 22979 to 22984, in column order.
      g.SetItemText(0, c, CLoadStr(22979 + c));
      g.SetColumnWidth(c, 5);
    }
  }
  FillPairGrid();
  // The mode may have been chosen before the window existed, when SetMode stops short of the
  // controls. This call brings them into line with it.
  SetMode(m_nMode);
  return TRUE;
}

// The two id lists are complements: one is shown while the other is hidden. A control missing from
// both would stay as it is on either page, and an id without a control is skipped.
void CLTPairsDlg::ShowControls(int list) {
  if (!GetSafeHwnd()) return;
  const int listIds[] = {kGrid, kCompute, kEdit, kAdd, kFixedScale, kMeanHeight};
  const int pageIds[] = {2661,     2662,       884,       2765,     kName, kNorthing,
                         kEasting, kElevation, kUseHoriz, kUseVert, kRule, kPick};
  for (int id : listIds)
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(list ? SW_SHOW : SW_HIDE);
  for (int id : pageIds)
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(list ? SW_HIDE : SW_SHOW);
}

// The mode and the key texts are set even without a window; everything after the window test
// touches controls. For the pair page, m_strName and the use flags must be loaded before this
// call, because it copies them into the controls.
void CLTPairsDlg::SetMode(int mode) {
  m_nMode = mode;
  if (mode == kList) {
    SetKeyLayout(2);
    SetRightKey(GetAltRightKeyText2(), 595);
  } else {
    SetKeyLayout(1);
    SetLeftKey(GetDefaultKeyText(), 594);
    SetRightKey(GetAltRightKeyText(), 595);
  }
  if (!GetSafeHwnd()) return;
  ShowControls(mode == kList);
  if (CWnd* b = GetDlgItem(kFixedScale)) static_cast<CButton*>(b)->SetCheck(m_bFixedScale);
  if (CWnd* b = GetDlgItem(kMeanHeight)) static_cast<CButton*>(b)->SetCheck(m_bMeanHeight);
  UpdateKeys();
  // OnPaint places only the controls of the current mode, so each switch needs a new layout.
  m_bLayoutDirty = 1;
  Invalidate();
  if (mode != kList) {
    // The name is fixed while an existing pair is edited, since StoreEditState does not write it
    // back. The focus then goes to the northing instead.
    m_edit[0]->EnableWindow(mode == kEditing ? FALSE : TRUE);
    m_edit[0]->SetWindowText(m_strName);
    if (CWnd* b = GetDlgItem(kUseHoriz)) static_cast<CButton*>(b)->SetCheck(m_bUseHoriz);
    if (CWnd* b = GetDlgItem(kUseVert)) static_cast<CButton*>(b)->SetCheck(m_bUseVert);
    (mode == kEditing ? static_cast<CWnd*>(m_edit[1].get()) : m_edit[0].get())->SetFocus();
  } else if (m_grid->GetSafeHwnd()) {
    m_grid->SetFocus();
  }
  for (int i = 0; i < 4; ++i) m_edit[i]->Init(i == 0 ? 312 : 256, this);
}

void CLTPairsDlg::RefreshAndAddPair(int add, double northing, double easting, double elevation) {
  // An unfinished new pair is dropped before the list is rebuilt. A pair under edit is left alone,
  // as this dialog does not own it.
  if (m_nMode == kAdding && m_bOwnsCurrent) {
    delete m_pCurrent;
    m_pCurrent = nullptr;
    m_bOwnsCurrent = false;
  }
  m_pTransform->UpdatePairResiduals();
  FillPairGrid();
  if (m_grid->GetSafeHwnd()) {
    m_grid->ExpandColumnsToFit(TRUE);
    for (int c = 0; c < 4; ++c)
      if (m_grid->GetColumnWidth(c) < 42) m_grid->SetColumnWidth(c, 42);
    // The row count includes the heading, so more than one row means that there is at least one
    // pair. The last row is the pair at the end of the list.
    if (m_grid->GetRowCount() > 1) m_grid->EnsureVisible(m_grid->GetRowCount() - 1, 0);
  }
  SetMode(kList);
  if (add == 1) {
    // OnAddPair takes no arguments because it also serves the Add button, so the position is
    // handed over in these members and m_bPrefill tells it to use them.
    m_prefill[0] = northing, m_prefill[1] = easting, m_prefill[2] = elevation;
    m_bPrefill = 1;
    OnAddPair();
  }
}

void CLTPairsDlg::FillPairGrid() {
  if (!m_grid->GetSafeHwnd()) return;
  CGridCtrl& g = *m_grid;
  const auto& pairs = m_pTransform->Pairs();
  // One row more than there are pairs, for the heading: pair i stands in row i + 1.
  g.SetRowCount(static_cast<int>(pairs.size()) + 1);
  for (int i = 0; i < static_cast<int>(pairs.size()); ++i) {
    const structPntPairs* p = pairs[static_cast<size_t>(i)];
    const int row = i + 1;
    // The row keeps the address of its pair, and OnEditPair uses it to get back from the selection
    // to the pair.
    g.SetItemData(row, 0, reinterpret_cast<LPARAM>(p));
    g.SetItemText(row, 0, p->pnt.name);
    // The use codes are 1 for neither, 2 for vertical only, 3 for horizontal only and 4 for both.
    // LoadEditState and StoreEditState rely on the same coding.
    const bool h = p->use == 3 || p->use == 4, v = p->use == 2 || p->use == 4;
    // The use columns in words: used, not used, or no valid pair.
    g.SetItemText(row, 1, CLoadStr(p->valid ? (h ? 22985 : 22986) : 22987));
    g.SetItemText(row, 2, CLoadStr(p->valid ? (v ? 22985 : 22986) : 22987));
    if (p->valid) {
      // Transform takes easting before northing, while the grid and m_value have northing first.
      // The residual is the transformed position minus the job point: 1000.012 against a job
      // northing of 1000.000 shows 0.012.
      double e = p->MeasuredEasting, n = p->MeasuredNorthing, z = p->MeasuredElevation, te = 0, tn = 0, tz = 0;
      m_pTransform->Transform(&e, &n, &z, &te, &tn, &tz);
      g.SetItemText(row, 3, ResidualText(tn - p->pnt.N));
      g.SetItemText(row, 4, ResidualText(te - p->pnt.E));
      // A job point without an elevation has nothing to compare with, so it gets the same text as
      // an invalid pair.
      g.SetItemText(row, 5, defined(p->pnt.Z) ? ResidualText(tz - p->pnt.Z) : CLoadStr(22987));
    } else {
      for (int c = 3; c < 6; ++c) g.SetItemText(row, c, CLoadStr(22987));
    }
  }
  g.Invalidate();
}

void CLTPairsDlg::LoadEditState(const structPntPairs* pair, const CString& name) {
  m_strName = name;
  m_value[0] = pair->MeasuredNorthing, m_value[1] = pair->MeasuredEasting, m_value[2] = pair->MeasuredElevation;
  m_bUseHoriz = (pair->use == 3 || pair->use == 4) ? 1 : 0;
  m_bUseVert = (pair->use == 2 || pair->use == 4) ? 1 : 0;
}

// Reverses LoadEditState: horizontal on with vertical off gives 3. The name is left out, and OnOK
// copies it for a new pair only.
void CLTPairsDlg::StoreEditState(structPntPairs* pair) const {
  pair->MeasuredNorthing = m_value[0], pair->MeasuredEasting = m_value[1], pair->MeasuredElevation = m_value[2];
  pair->use = m_bUseHoriz ? (m_bUseVert ? 4 : 3) : (m_bUseVert ? 2 : 1);
}

void CLTPairsDlg::OnAddPair() {
  // Pressing Add again, or after an abandoned add, must not leak the earlier pair.
  if (m_bOwnsCurrent) delete m_pCurrent;
  m_pCurrent = CLocalTransform::NewPair(L"");
  m_bOwnsCurrent = true;
  // The prefill serves one pair only. Clearing the flag makes the next press of Add start without
  // these values.
  if (m_bPrefill) {
    m_pCurrent->MeasuredNorthing = m_prefill[0];
    m_pCurrent->MeasuredEasting = m_prefill[1];
    m_pCurrent->MeasuredElevation = m_prefill[2];
    m_bPrefill = 0;
  }
  LoadEditState(m_pCurrent, CString());
  // A new pair starts with both uses on, whatever LoadEditState has just derived from its use
  // code.
  m_bUseHoriz = m_bUseVert = 1;
  m_nMode = kAdding;
  ShowPairValues();
  SetMode(kAdding);
}

void CLTPairsDlg::OnEditPair() {
  const CCellRange sel = m_grid->GetSafeHwnd() ? m_grid->GetSelectedCellRange() : CCellRange();
  const int row = sel.IsValid() ? sel.GetMinRow() : -1;
  // Row 0 is the heading, so selecting it counts as no selection, just like -1.
  if (row <= 0 || row >= m_grid->GetRowCount()) {
    ShowMessage(CLoadStr(22991));
    return;
  }
  auto* pair = reinterpret_cast<structPntPairs*>(m_grid->GetItemData(row, 0));
  // A row left from before the pairs were rebuilt (re-processing) is refilled, never followed.
  bool listed = false;
  for (const structPntPairs* p : m_pTransform->Pairs()) listed = listed || p == pair;
  if (!pair || !listed) {
    FillPairGrid();
    return;
  }
  // A leftover new pair is freed while the flag still says that it is owned. After that m_pCurrent
  // points into the transformation's list and must not be deleted here.
  if (m_bOwnsCurrent) delete m_pCurrent;
  m_bOwnsCurrent = false;
  m_pCurrent = pair;
  LoadEditState(pair, CString(pair->pnt.name));
  m_nMode = kEditing;
  ShowPairValues();
  SetMode(kEditing);
}

// Writes m_value to the three boxes, leaving a missing value blank, and works out the suggested
// point name again. It has to follow every change of m_value that should be seen.
void CLTPairsDlg::ShowPairValues() {
  CSurveyUtility* u = Units();
  if (GetSafeHwnd()) {
    for (int i = 0; i < 3; ++i) {
      CString t;
      if (defined(m_value[i])) {
        if (u) t = u->FormatDistance(m_value[i]);
        else t.Format(L"%.3f", m_value[i]);
      }
      m_edit[i + 1]->SetWindowText(t);
    }
  }
  m_strSeed.Empty();
  // The suggestion needs a horizontal position only. The measured point is transformed into job
  // coordinates first, and the search for a nearby job point is made there. The old suggestion is
  // already cleared, so none remains when a coordinate is missing.
  if (defined(m_value[0]) && defined(m_value[1])) {
    double e = m_value[1], n = m_value[0], z = m_value[2], te = 0, tn = 0, tz = 0;
    m_pTransform->Transform(&e, &n, &z, &te, &tn, &tz);
    m_strSeed = tw::cogo::lt::FindNearestPoint(tn, te, 50.0);
  }
  if (GetSafeHwnd()) m_edit[0]->SetSeedPnt(m_strSeed);
}

// Reads the name and the use boxes but not the three coordinates, which enter m_value when their
// box loses the focus. The name is read only while adding, because it is locked during an edit.
void CLTPairsDlg::ReadControls() {
  if (!GetSafeHwnd() || m_nMode == kList) return;
  if (m_nMode == kAdding) m_edit[0]->GetWindowTextW(m_strName);
  m_strName.Trim();
  if (CWnd* b = GetDlgItem(kUseHoriz)) m_bUseHoriz = static_cast<CButton*>(b)->GetCheck() ? 1 : 0;
  if (CWnd* b = GetDlgItem(kUseVert)) m_bUseVert = static_cast<CButton*>(b)->GetCheck() ? 1 : 0;
}

void CLTPairsDlg::OnValueKillFocus(int which) {
  if (which < 0 || which > 2) return;
  ReadControls();
  CString text;
  // Box 0 is the name, so coordinate 0 to 2 sits in box 1 to 3.
  if (GetSafeHwnd()) m_edit[which + 1]->GetWindowTextW(text);
  text.Trim();
  if (text.IsEmpty()) {
    // An emptied box removes the value. Text that cannot be parsed keeps the former value, and
    // ShowPairValues then puts that value back in the box.
    m_value[which] = kNull;
  } else if (CSurveyUtility* u = Units()) {
    const double v = u->ParseDistance(text);
    if (v != kNull && std::isfinite(v)) m_value[which] = v;
  }
  ShowPairValues();
}

void CLTPairsDlg::OnNameKillFocus() {
  if (m_nMode != kAdding) return;
  ReadControls();
  if (!m_strName.IsEmpty()) {
    PNT pnt;
    // The name is later copied into a fixed array of the pair, so one that is too long is refused
    // here rather than cut.
    if (m_strName.GetLength() > CLocalTransform::kMaxNameLength) {
      ShowMessage(CLoadStr(23038));
      m_strName.Empty();
    } else {
      // A pair needs an existing job point, so a name that the lookup does not find is cleared.
      if (!m_pTransform->LookupPoint(m_strName, pnt)) {
        m_strName.Empty();
      } else {
        // A job point that already has a pair is refused, and the focus goes back to the name for
        // another try.
        for (const structPntPairs* p : m_pTransform->Pairs()) {
          if (m_strName == p->pnt.name) {
            ShowMessage(CLoadStr(22990));
            m_strName.Empty();
            if (GetSafeHwnd()) m_edit[0]->SetFocus();
            break;
          }
        }
      }
    }
  }
  if (GetSafeHwnd()) m_edit[0]->SetWindowText(m_strName);
  ShowPairValues();
  if (GetSafeHwnd()) m_edit[0]->Init(312, this);
}

// The typed name and the use boxes are saved first, then the window is hidden to free the map. If
// the tool cannot be started, no answer will come, so the window is shown again at once.
void CLTPairsDlg::OnPickPoint() {
  ReadControls();
  CLindquayApp* app = GetLindquayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (!frame) return;
  HideModeless();
  if (!frame->ActivateSelectPointTool(1, CLoadStr(22992).GetString(), nullptr, &OnPointPickedCallback, 1, nullptr))
    ShowModeless(1);
}

void CLTPairsDlg::PointPicked(int code, CgPointLQ* point) {
  CLindquayApp* app = GetLindquayApp();
  // The tool is switched off whatever the answer was, and the window returns even when no point
  // was picked.
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr)
    frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 0, nullptr);
  if (code == 2382 && point) {
    m_value[0] = point->getNorthing();
    m_value[1] = point->getEasting();
    m_value[2] = point->getElevation();
    ShowPairValues();
  }
  ShowModeless(1);
}

void CLTPairsDlg::OnCompute() {
  // The result is a set of bits, so one computation can bring both messages. The grid is refilled
  // first and already shows the new residuals behind them.
  const int fallback = m_pTransform->ComputeParameters(m_bFixedScale, m_bMeanHeight);
  m_pTransform->UpdatePairResiduals();
  FillPairGrid();
  if (fallback & CLocalTransform::kHorizontalShiftOnly) ShowMessage(CLoadStr(23040));
  if (fallback & CLocalTransform::kVerticalMeanOnly) ShowMessage(CLoadStr(23041));
}

void CLTPairsDlg::OnOK() {
  if (m_nMode == kList) return;
  ReadControls();
  if (m_nMode == kAdding) {
    if (m_strName.IsEmpty()) {
      ShowMessage(CLoadStr(22993));
      return;
    }
    if (m_strName.GetLength() > CLocalTransform::kMaxNameLength) {
      ShowMessage(CLoadStr(23038));
      return;
    }
    // wcsncpy adds no terminator when the name fills the whole length, so the next line sets it.
    std::wcsncpy(m_pCurrent->pnt.name, m_strName.GetString(), CLocalTransform::kMaxNameLength);
    m_pCurrent->pnt.name[CLocalTransform::kMaxNameLength] = 0;
    StoreEditState(m_pCurrent);
    m_pTransform->AppendPair(m_pCurrent);
    // The pair now belongs to the transformation. If the flag stayed set, the destructor could
    // delete a pair that is still in the list.
    m_bOwnsCurrent = false;
  } else if (m_pCurrent) {
    StoreEditState(m_pCurrent);
  }
  m_pCurrent = nullptr;
  m_pTransform->UpdatePairResiduals();
  m_bListChanged = 1;
  FillPairGrid();
  SetMode(kList);
}

void CLTPairsDlg::WritePairs() {
  if (!m_bListChanged) return;
  tw::cogo::lt::WriteNote(CLoadStr(22995));
  CString refused;
  for (const structPntPairs* p : m_pTransform->Pairs()) {
    const CString name(p->pnt.name);
    // Every pair is written so that a reopened job has them all; one without a measured
    // position keeps only its use.
    if (!tw::cogo::lt::IsRecordableName(name) ||
        !tw::cogo::lt::WriteTransformPair(name, p->use, p->HorizResidual, p->VertResidual)) {
      // Refused names are gathered, for instance "A, B", so that the surveyor gets one message at
      // the end rather than one for each pair.
      refused += (refused.IsEmpty() ? L"" : L", ") + name;
      continue;
    }
    // A partial position counts as none: northing and easting without an elevation are not
    // written.
    if (defined(p->MeasuredNorthing) && defined(p->MeasuredEasting) && defined(p->MeasuredElevation))
      tw::cogo::lt::WriteTransformRefPoint(name, p->MeasuredNorthing, p->MeasuredEasting, p->MeasuredElevation);
  }
  // Cleared even if names were refused, so the same refusal is not reported again until the list
  // changes.
  m_bListChanged = 0;
  if (!refused.IsEmpty()) {
    CString text;
    text.Format(CLoadStr(23039).GetString(), refused.GetString());
    ShowMessage(text);
  }
}

void CLTPairsDlg::OnCancel() {
  if (m_nMode == kAdding) {
    if (m_bOwnsCurrent) delete m_pCurrent;
    m_pCurrent = nullptr;
    m_bOwnsCurrent = false;
    SetMode(kList);
    return;
  }
  if (m_nMode == kEditing) {
    // The page worked on copies, so dropping the pointer is enough to leave the pair as it was.
    m_pCurrent = nullptr;
    SetMode(kList);
    return;
  }
  // Pairs were changed while the transformation has no changed parameters waiting. The test must
  // come before WritePairs, which clears m_bListChanged.
  if (m_bListChanged && !m_pTransform->m_bChanged) ShowMessage(CLoadStr(22994));
  WritePairs();
  HideModeless();
  // Refresh sets the focus in the parameters window, so the window is shown first.
  m_pTransform->ShowModeless(1);
  m_pTransform->Refresh();
}

void CLTPairsDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  const int w = r.Width() / 3;
  if (m_nMode == kList) {
    for (int i = 0; i < 3; ++i)
      if (m_btn[i]->GetSafeHwnd()) m_btn[i]->MoveWindow(r.left + i * w, r.top + 2, w - 1, 30);
    if (CWnd* b = GetDlgItem(kFixedScale)) b->MoveWindow(r.left + 6, r.top + 34, r.Width() - 7, 14);
    if (CWnd* b = GetDlgItem(kMeanHeight)) b->MoveWindow(r.left + 6, r.top + 49, r.Width() - 7, 14);
    if (m_grid->GetSafeHwnd()) {
      m_grid->MoveWindow(r.left + 1, r.top + 64, r.Width() - 2, r.Height() - 64);
      // Name, the two use columns and the three residuals share the width.
      const int gw = r.Width() - 24;
      // With a width of 324, gw is 300 and the first five columns get 54, 36, 36, 57 and 57. The
      // last takes the remaining 60, including what integer division loses, but never less than
      // 30.
      const int widths[6] = {gw * 18 / 100, gw * 12 / 100, gw * 12 / 100, gw * 19 / 100, gw * 19 / 100, 0};
      int used = 0;
      for (int c = 0; c < 5; ++c) used += widths[c], m_grid->SetColumnWidth(c, widths[c]);
      m_grid->SetColumnWidth(5, std::max(30, gw - used));
    }
  } else {
    const int labels[4] = {2661, 2662, 884, 2765};
    const int lw = std::min(90, r.Width() / 3);
    for (int i = 0; i < 4; ++i) {
      // Rows are 24 apart, so the four of them end at 100 below the top and the use boxes start at
      // 102.
      const int y = r.top + 4 + i * 24;
      if (CWnd* l = GetDlgItem(labels[i])) l->MoveWindow(r.left + 4, y + 3, lw - 6, 16);
      m_edit[i]->MoveWindow(r.left + lw, y, r.Width() - lw - 4, 22);
    }
    const int y = r.top + 4 + 4 * 24 + 2;
    if (CWnd* b = GetDlgItem(kUseHoriz)) b->MoveWindow(r.left + 6, y, r.Width() - 8, 16);
    if (CWnd* b = GetDlgItem(kUseVert)) b->MoveWindow(r.left + 6, y + 20, r.Width() - 8, 16);
    if (CWnd* b = GetDlgItem(kRule)) b->MoveWindow(r.left + 4, y + 42, r.Width() - 8, 2);
    if (m_btn[3]->GetSafeHwnd()) m_btn[3]->MoveWindow(r.left + 4, y + 48, std::min(180, r.Width() - 8), 30);
  }
}

BOOL CLTPairsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // Focus changes are handled before the switch, which looks at the id alone and would otherwise
  // take them for clicks.
  if (code == EN_KILLFOCUS) {
    if (id == kName) OnNameKillFocus();
    else if (id == kNorthing) OnValueKillFocus(0);
    else if (id == kEasting) OnValueKillFocus(1);
    else if (id == kElevation) OnValueKillFocus(2);
    return TRUE;
  }
  switch (id) {
    case kCompute: OnCompute(); return TRUE;
    case kEdit: OnEditPair(); return TRUE;
    case kAdd: OnAddPair(); return TRUE;
    case kPick: OnPickPoint(); return TRUE;
    case kFixedScale:
    case kMeanHeight:
      // A click on either box reads both, so the two options always match the screen.
      if (CWnd* b = GetDlgItem(kFixedScale)) m_bFixedScale = static_cast<CButton*>(b)->GetCheck() ? 1 : 0;
      if (CWnd* b = GetDlgItem(kMeanHeight)) m_bMeanHeight = static_cast<CButton*>(b)->GetCheck() ? 1 : 0;
      return TRUE;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}

BOOL CLTPairsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kGrid) && hdr->code == NM_DBLCLK) {
    const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    // A double click on the heading is swallowed without opening a pair. OnEditPair works from the
    // grid's selection, not from the row in this message.
    if (nm->iRow > 0) OnEditPair();
    return TRUE;
  }
  return CXGDialog::OnNotify(wParam, lParam, result);
}
