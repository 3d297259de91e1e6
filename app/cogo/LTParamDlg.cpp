/*
 * Shows the nine parameters of the local transformation in a grid and takes edits, a combined
 * scale factor or a job recomputation from the surveyor. Record() is the shared state: RowText
 * formats it, and EditRow replaces it as a whole once the new set has passed its check. m_bChanged
 * marks parameters that are not yet in the raw file. WritePending writes them and clears the mark,
 * and it runs before a recomputation and on leaving by OK or Cancel. The pairs window works on
 * this same object and calls Refresh when it closes.
 */
#include "app/cogo/LTParamDlg.h"

#include <cmath>
#include <cwchar>

#include "app/cogo/LTPairsDlg.h"
#include "app/cogo/LtCalls.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"
#include "tools/base/LoadStr.h"

namespace {
// The value for "no number"; results of the unit parsers are compared with it.
constexpr double kNull = -99999999.0;

// A plain number: the whole text (blanks around it aside) must be one finite number.
bool ReadPlainNumber(const CString& text, double& out) {
  std::wstring s = text.str();
  while (!s.empty() && std::iswspace(s.back())) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && std::iswspace(s[start])) ++start;
  s = s.substr(start);
  if (s.empty()) return false;
  // Limiting the characters keeps out forms that wcstod would accept, such as "inf", "nan" or the
  // hexadecimal "0x1F".
  for (wchar_t c : s)
    if (!(std::iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E')) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(s.c_str(), &end);
  // Text left over means that it was not one number: "1.5-2" stops at the minus sign. "1e999"
  // overflows to infinity and is refused too. On failure out keeps its old value.
  if (!end || *end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

CLindquayApp* App() { return GetLindquayApp(); }
}  // namespace

CLTParamDlg::CLTParamDlg(CWnd* parent) : CXGDialog(kTemplate, parent), m_grid(std::make_unique<CGridCtrl>()) {
  tw::grid::RegisterGridClass();
  for (auto& b : m_btn) b = std::make_unique<CBtn>();
  // The application is looked up at each call, not once here, so the dialog can be built before
  // there is one.
  SetStateSource([]() -> TSC_STAT* { return App() ? App()->GetState() : nullptr; });
  SetPointLookup([](const CString& name, PNT& out) {
    CLindquayApp* app = App();
    if (!app || name.IsEmpty()) return false;
    // The point is initialised before the name goes in, because the read finds the point by that
    // name. Only a result of 1 counts as found.
    crds_initPnt(&out);
    std::wcsncpy(out.name, name.GetString(), kMaxNameLength);
    out.name[kMaxNameLength] = 0;
    return app->crds_readPnt(&out) == 1;
  });
  SetTrace([](const CString& line) { std::fwprintf(stderr, L"%ls\n", line.GetString()); });
  // The survey state starts zeroed (scale 0): the reset makes it the identity at once.
  ResetParameters();
}

// The pairs belong to this object, so pointers held by the pairs window are invalid from here on.
CLTParamDlg::~CLTParamDlg() { DeleteAllPairs(); }

void CLTParamDlg::ShowMessage(const CString& text) { ShellShowMessage(GetTitle(), text); }

int CLTParamDlg::AskYesNo(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  // Any answer other than 1 counts as no.
  return prompt.AskYesNo(text) == 1 ? 1 : 0;
}

BOOL CLTParamDlg::OnInitDialog() {
  SetTitle(CLoadStr(23018));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText2(), 595);
  SetHelpPage(L"transformation_setup.htm");
  CXGDialog::OnInitDialog();
  if (CWnd* w = GetDlgItem(kGrid)) {
    if (w != m_grid.get()) m_grid->SubclassDlgItem(kGrid, this);
  }
  const int ids[3] = {kPairs, kScaleFactor, kRecompute};
  const UINT texts[3] = {23031, 23029, 23030};
  for (int i = 0; i < 3; ++i) {
    m_btn[i]->Initialize(this, ids[i], 0, CLoadStr(texts[i]).GetString(), 0, 0, 13, 0, 0);
    m_btn[i]->SetWindowText(CLoadStr(texts[i]));
  }
  CGridCtrl& g = *m_grid;
  if (g.GetSafeHwnd()) {
    g.DeleteAllItems();
    g.SetColumnCount(2);
    g.SetRowCount(kRows);
    g.SetFixedColumnCount(1);
    g.SetFixedRowCount(0);
    g.SetEditable(TRUE);
    g.SetListMode(FALSE);
    g.SetSingleRowSelection(FALSE);
    g.SetHeaderSort(FALSE);
    g.SetFixedRowSelection(FALSE);
    g.SetFixedColumnSelection(FALSE);
    g.SetTrackFocusCell(FALSE);
    g.SetFrameFocusCell(FALSE);
    g.SetColumnWidth(0, 100);
    // The row titles use consecutive string ids, 23020 to 23028, in the row order that RowText and
    // EditRow expect.
    for (int r = 0; r < kRows; ++r) g.SetItemText(r, 0, CLoadStr(23020 + r));
  }
  Refresh();
  m_bLayoutDirty = 1;
  // Refresh has already set the focus, and returning TRUE would let the dialog move it to its
  // first control.
  return FALSE;
}

void CLTParamDlg::Refresh() {
  // The record is bound even without a window, since the transformation is used while the dialog
  // is closed.
  BindState();
  if (!GetSafeHwnd()) return;
  if (CWnd* b = GetDlgItem(kScaleFactor)) b->EnableWindow(tw::cogo::lt::IsReceiverConnected() ? TRUE : FALSE);
  FillGrid();
  if (CWnd* b = GetDlgItem(kPairs)) b->SetFocus();
}

// The row numbers are the same as in EditRow, and a change to one must be made in the other.
// Without an application, distances and the angle are shown as plain numbers.
CString CLTParamDlg::RowText(int row) const {
  const TSC_LTPARAMS& p = *Record();
  CSurveyUtility* u = App() ? &App()->GetSurveyUtility() : nullptr;
  auto dist = [u](double v) {
    if (u) return u->FormatDistance(v);
    CString t;
    t.Format(L"%.3f", v);
    return t;
  };
  CString t;
  switch (row) {
    case 0: return dist(p.OriginNorthing);
    case 1: return dist(p.OriginEasting);
    case 2: return dist(p.TargetNorthing);
    case 3: return dist(p.TargetEasting);
    case 4:
      if (u) return u->FormatAngle(p.Rotation);
      t.Format(L"%.6f", p.Rotation);
      return t;
    // A scale that differs by 0.00001 moves a point 0.01 m per kilometre, so the late decimals
    // matter.
    case 5: t.Format(L"%.10f", p.Scale); return t;
    case 6: return dist(p.VerticalShift);
    case 7: t.Format(L"%.5f", p.NorthSlope); return t;
    case 8: t.Format(L"%.5f", p.EastSlope); return t;
    default: return t;
  }
}

void CLTParamDlg::FillGrid() {
  if (!m_grid->GetSafeHwnd()) return;
  for (int r = 0; r < kRows; ++r) m_grid->SetItemText(r, 1, RowText(r));
  m_grid->Invalidate();
}

int CLTParamDlg::EditRow(int row, const CString& text) {
  if (row < 0 || row >= kRows) return 0;
  // The edit is made on a copy, so a refused value never reaches the record.
  TSC_LTPARAMS p = *Record();
  double v = 0;
  CSurveyUtility* u = App() ? &App()->GetSurveyUtility() : nullptr;
  bool ok = false;
  // Row 4 is an angle, rows 5, 7 and 8 are plain numbers, and the others are distances. Without
  // the unit object every row is read as a plain number.
  if (row == 4) {
    v = u ? u->ParseAngle(text) : 0.0;
    ok = !text.IsEmpty() && v != kNull && std::isfinite(v);
    if (!u) ok = ReadPlainNumber(text, v);
  } else if (row == 5 || row == 7 || row == 8) {
    ok = ReadPlainNumber(text, v);
  } else {
    // Distances with their unit: "12.5ft" in a metre job is 3.81.
    v = u ? u->ReadDistance(text) : kNull;
    if (!u) ok = ReadPlainNumber(text, v);
    else ok = !text.IsEmpty() && v != kNull && std::isfinite(v);
  }
  if (!ok) {
    ShowMessage(CLoadStr(23036));
    // Refilling replaces the rejected text with the stored value.
    FillGrid();
    return 0;
  }
  switch (row) {
    case 0: p.OriginNorthing = v; break;
    case 1: p.OriginEasting = v; break;
    case 2: p.TargetNorthing = v; break;
    case 3: p.TargetEasting = v; break;
    case 4: p.Rotation = v; break;
    case 5: p.Scale = v; break;
    case 6: p.VerticalShift = v; break;
    case 7: p.NorthSlope = v; break;
    default: p.EastSlope = v; break;
  }
  // The check covers the complete set with the new value in it, not the typed number alone.
  if (!CLtParamPublisher::IsUsable(p)) {
    ShowMessage(CLoadStr(23037));
    FillGrid();
    return 0;
  }
  *Record() = p;
  if (!IsUpdating()) PublishRecord();
  m_bChanged = 1;
  FillGrid();
  return 1;
}

CString CLTParamDlg::SetCombinedScaleFactor(double latitude, double longitude, double height) {
  double g = 0, h = 0;
  if (!tw::cogo::lt::ScaleFactors(latitude, longitude, height, g, h)) return CString();
  // The scale is the product of both factors: 0.9996 times 0.9999 gives 0.99950004. The empty text
  // tells the caller that no scale was set.
  if (!SetScale(g * h)) return CString();
  CString note;
  note.Format(CLoadStr(23035).GetString(), h, g);
  return note;
}

void CLTParamDlg::OnScaleFactor() {
  // The button was enabled at the last Refresh, and the receiver may have been disconnected since.
  if (!tw::cogo::lt::IsReceiverConnected()) return;
  double lat = 0, lon = 0, h = 0;
  CString note;
  if (tw::cogo::lt::LatestPosition(lat, lon, h)) note = SetCombinedScaleFactor(lat, lon, h);
  if (note.IsEmpty()) {
    ShowMessage(CLoadStr(23032));
    return;
  }
  // The note waits for WritePending. Pressing the button again replaces it, so only the note for
  // the latest scale is written.
  m_strScaleNote = note;
  m_bChanged = 1;
  FillGrid();
}

void CLTParamDlg::WritePending() {
  if (!m_bChanged) return;
  if (!m_strScaleNote.IsEmpty()) {
    // The note goes ahead of the parameter records that it explains, and is emptied so that it is
    // written once.
    tw::cogo::lt::WriteNote(m_strScaleNote);
    m_strScaleNote.Empty();
  }
  TSC_STAT* st = BindState();
  if (st) {
    tw::cogo::lt::WriteHorizTransform(st);
    tw::cogo::lt::WriteVertTransform(st);
  }
  m_bChanged = 0;
}

void CLTParamDlg::OnRecompute() {
  if (!AskYesNo(CLoadStr(23033))) return;
  // The job is recomputed from the raw file, so pending parameters must be in it before the run
  // starts.
  WritePending();
  tw::cogo::lt::WriteNote(CLoadStr(23034));
  tw::cogo::lt::RecomputeJob();
  FillGrid();
}

void CLTParamDlg::OnPairs() {
  HideModeless();
  if (!m_pPairs) return;
  m_pPairs->ShowModeless(1);
  // With add 0 the pairs window only refreshes its list, and the three zeros are not used as a
  // position.
  m_pPairs->RefreshAndAddPair(0, 0, 0, 0);
}

// Leaving by OK keeps nothing pending: the parameters may already have been used for stored
// points, so they are written whenever the window is left.
void CLTParamDlg::OnOK() {
  WritePending();
  HideModeless();
}

void CLTParamDlg::OnCancel() {
  WritePending();
  HideModeless();
  if (CLindquayApp* app = App()) {
    // The message is posted, not sent, so the return to the menu is handled after this method has
    // finished.
    if (CMainFrame* frame = app->GetMainFrame()) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  }
}

void CLTParamDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  const int w = r.Width() / 3;
  if (m_btn[0]->GetSafeHwnd()) {
    m_btn[0]->MoveWindow(r.left, r.top + 2, w - 1, 30);
    m_btn[1]->MoveWindow(r.left + w, r.top + 2, w - 1, 30);
    // The last button takes what the division by three leaves over: for a width of 200, w is 66
    // and this one is 200 - 132 - 2 = 66 wide.
    m_btn[2]->MoveWindow(r.left + 2 * w, r.top + 2, r.Width() - 2 * w - 2, 30);
  }
  if (m_grid->GetSafeHwnd()) {
    m_grid->MoveWindow(r.left + 1, r.top + 33, r.Width() - 2, r.Height() - 35);
    m_grid->ShowWindow(SW_SHOW);
    // Must follow MoveWindow, as the value column is stretched to the grid's new width.
    m_grid->ExpandLastColumn();
  }
}

BOOL CLTParamDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kPairs: OnPairs(); return TRUE;
    case kScaleFactor: OnScaleFactor(); return TRUE;
    case kRecompute: OnRecompute(); return TRUE;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}

BOOL CLTParamDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kGrid) && hdr->code == GVN_ENDLABELEDIT) {
    const GV_DISPINFO* info = reinterpret_cast<const GV_DISPINFO*>(lParam);
    // Column 0 holds the row titles, so only edits in column 1 reach the record.
    if (info->item.col == 1) {
      EditRow(info->item.row, info->item.strText);
      if (result) *result = -1;  // the grid shows the stored value, not the typed text
    }
    return TRUE;
  }
  return CXGDialog::OnNotify(wParam, lParam, result);
}
