/*
 * Runs the resection from the tool bar and shows its observations in a modal list. A point is
 * typed or picked and becomes m_pTarget; AddObservation attaches the next sighting to it, and
 * Refresh then solves, updates the texts and redraws the map sketch. The list works on the same
 * CResection object, so flags switched there hold when the bar refreshes after it closes.
 * Accepting hands the solved resection to the survey manager, and the tool ends only if that
 * succeeds. Observations live until InitControls starts the next resection.
 */
#include "app/measure/ResectionBar.h"
#include "app/measure/JobPointsCalls.h"

#include <algorithm>
#include <cassert>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/HostCalls.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/MainFrameCalls.h"
#include "app/measure/MapCalls.h"
#include "platform/framework/Wnd.h"
#include "platform/grid/GridCtrl.h"
#include "tools/model/CgPoint.h"

using namespace tw::measure;

namespace {

constexpr int kPickCode = map::kPicked;
constexpr const char* kSketch = "resection";
constexpr COLORREF kSolvedColour = RGB(0, 128, 0), kFailedColour = RGB(255, 0, 0);

void OnUiThread() { assert(tw::IsUiThread()); }

PNT PointOf(const ResectionObs& o) {
  PNT p;
  crds_initPnt(&p);
  if (o.point) points::GetPnt(o.point, &p);
  else p.E = o.easting, p.N = o.northing, p.Z = o.elevation;
  return p;
}

CString CheckText(int on) { return on ? CString(L"[x]") : CString(L"[ ]"); }

}  // namespace

// --- the observation list ---------------------------------------------------------------------------

CResectionDlg::CResectionDlg() : CMeasureDialog(kTemplate), m_grid(std::make_unique<CGridCtrl>()) {
  // Done here so that the class is registered before Run has the dialog create its controls.
  tw::grid::RegisterGridClass();
}

CResectionDlg::~CResectionDlg() = default;

INT_PTR CResectionDlg::Run(CResection& resection) {
  m_pResection = &resection;
  return DoModal();
}

BOOL CResectionDlg::OnInitDialog() {
  SetTitle(host::Text(15059));
  SetHelpPage(L"measurement-mode-reference-point.htm");
  SetKeyLayout(2);
  CMeasureDialog::OnInitDialog();
  SetRightKey(GetAltRightKeyText(), 0);
  // The test against m_grid keeps a grid that is already attached from being subclassed a second
  // time.
  if (CWnd* w = GetDlgItem(kGrid); w && w != m_grid.get()) m_grid->SubclassDlgItem(kGrid, this);
  if (m_grid->GetSafeHwnd()) {
    CGridCtrl& g = *m_grid;
    g.ShowWindow(SW_SHOW);  // the dialog base hides the body placeholder of this id
    g.SetEditable(FALSE);
    g.SetListMode(FALSE);
    g.SetColumnCount(7);
    g.SetFixedRowCount(1);
    // Starts with the header row alone; Fill adds a row per observation.
    g.SetRowCount(1);
    static const int widths[7] = {50, 55, 50, 50, 80, 80, 80};
    for (int c = 0; c < 7; ++c) {
      g.SetColumnWidth(c, widths[c]);
      g.SetItemText(0, c, host::Text(15060 + c));
    }
  }
  // Row numbers left from an earlier showing do not fit the new grid; at -1, Fill assigns them
  // afresh.
  if (m_pResection) m_pResection->ResetRows();
  Fill();
  m_bLayoutPending = 1;
  return TRUE;
}

void CResectionDlg::Fill() {
  if (!m_pResection) return;
  CResection& r = *m_pResection;
  // Solved on each fill, so the status and residuals match the flags just clicked.
  const int solved = r.Solve();
  m_strStatus = host::Text(solved ? 15067 : 15068) + r.GetMessage();
  if (GetSafeHwnd()) SetDlgItemText(kStatus, m_strStatus);
  CGridCtrl* g = m_grid->GetSafeHwnd() ? m_grid.get() : nullptr;
  int next = g ? g->GetRowCount() : 1;
  for (ResectionObs* o = r.GetFirst(); o; o = r.GetNext()) {
    if (o->row < 0) {
      // With only the header present next is 1: the first observation takes row 1 and the grid
      // grows to two rows. An observation keeps its row on later fills, which ClickCell depends
      // on.
      o->row = next++;
      if (g) g->SetRowCount(next);
    }
    if (!g) continue;
    const int row = o->row;
    g->SetItemData(row, 0, reinterpret_cast<LPARAM>(o));
    g->SetItemText(row, kColName, o->point ? o->point->getName() : o->name);
    g->SetItemText(row, kColBacksight, CheckText(o->backsight));
    g->SetItemText(row, kColHorizontal, CheckText(o->useHorizontal));
    g->SetItemText(row, kColVertical, CheckText(o->useVertical));
    // A failed solve leaves the residuals of the last good one in the records, so they are shown
    // only when this solve succeeded.
    auto shown = [&](double v) { return solved && defined(v); };
    g->SetItemText(
        row, kColAngle,
        shown(o->angleResidual) ? host::FormatAngle(ResectionAngleDifference(o->angleResidual, 0.0)) : CString());
    g->SetItemText(row, kColDistance,
                   shown(o->distanceResidual) ? host::FormatDistance(o->distanceResidual) : CString());
    g->SetItemText(row, kColElevation,
                   shown(o->elevationResidual) ? host::FormatDistance(o->elevationResidual) : CString());
  }
  if (g) g->Refresh();
}

void CResectionDlg::ClickCell(int row, int col) {
  // Row 0 is the header, and only the three flag columns react.
  if (!m_pResection || row < 1 || col < kColBacksight || col > kColVertical) return;
  ResectionObs* hit = nullptr;
  for (ResectionObs* o = m_pResection->GetFirst(); o; o = m_pResection->GetNext())
    if (o->row == row) hit = o;
  if (!hit) return;
  if (col == kColBacksight) {
    const int now = hit->backsight ? 0 : 1;
    // Clearing all flags first keeps at most one backsight. A click on the present backsight
    // leaves none.
    m_pResection->ClearBacksightFlags();
    hit->backsight = now;
  } else if (col == kColHorizontal) {
    hit->useHorizontal = hit->useHorizontal ? 0 : 1;
  } else {
    hit->useVertical = hit->useVertical ? 0 : 1;
  }
  // Solves again, since the horizontal flag changes the equations and the vertical flag the
  // elevation.
  Fill();
}

BOOL CResectionDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kGrid) && hdr->code == NM_CLICK) {
    // The grid's structure begins with the NMHDR, so the same pointer may be read as the larger
    // type once sender and code are known.
    const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    ClickCell(nm->iRow, nm->iColumn);
    return TRUE;
  }
  return CMeasureDialog::OnNotify(wParam, lParam, result);
}

void CResectionDlg::OnPaint() {
  CRect r;
  const bool fresh = PaintAndLayout(r);
  if (!(fresh || m_bLayoutPending)) return;
  // The layout is still owed although the base did none in this paint, so the body rectangle is
  // worked out here.
  if (!fresh) {
    GetClientRect(&r);
    RecalcLayout(&r);
  }
  // Leaves the pending flag set, so a later paint tries again. The status strip ends 40 below the
  // top and the grid starts at 41.
  if (r.Width() <= 0) return;
  if (CWnd* s = GetDlgItem(kStatus)) s->MoveWindow(r.left + 5, r.top + 10, r.Width() - 6, 30);
  if (m_grid->GetSafeHwnd()) m_grid->MoveWindow(r.left + 1, r.top + 41, r.Width() - 2, r.Height() - 42);
  m_bLayoutPending = 0;
}

// --- the bar --------------------------------------------------------------------------------------------

CResectionToolbar::CResectionToolbar(SurveyManager& manager)
    : Object(nullptr), m_manager(manager), m_pList(std::make_unique<CResectionDlg>()) {}

CResectionToolbar::~CResectionToolbar() = default;

void CResectionToolbar::InitControls() {
  OnUiThread();
  // Runs once, when the window and its controls exist. The part below runs at each start of the
  // tool.
  if (!m_bControlsCreated && GetSafeHwnd() && GetDlgItem(kList) && GetDlgItem(kPoint) && GetDlgItem(kHeight)) {
    m_btnList.Initialize(this, kList, 2888, host::Text(15059), 0, 1, 12, 0, 24);
    m_btnAccept.Initialize(this, kAccept, 559, L"", 0, 1, 12, 0, 24);
    m_btnClose.Initialize(this, kClose, 593, L"", 0, 1, 12, 0, 24);
    m_editPoint.SubclassDlgItem(kPoint, this);
    m_editPoint.Init(304, this);
    m_editHeight.SubclassDlgItem(kHeight, this);
    m_editHeight.Init(256, this);
    if (GetDlgItem(kResult)) m_labelResult.SubclassDlgItem(kResult, this);
    SetEscapeCmd(kClose);
    SetInitialized(1);
    m_bControlsCreated = 1;
  }
  // Must come before Refresh, because Draw shows nothing while the bar is inactive.
  m_bActive = 1;
  // Drops the earlier observations but not the instrument height, which is offered again.
  m_resection.RemoveAll();
  m_pTarget = nullptr;
  m_strPoint.Empty();
  m_strHeight = host::FormatDistance(m_resection.instrumentHeight);
  Refresh();
  m_bLayoutPending = 1;
  if (GetSafeHwnd()) Invalidate();
  // Setting the focus also brings up the prompt and the map picking, through OnPointFocus.
  if (m_bControlsCreated && IsWindowVisible()) m_editPoint.SetFocus();
}

void CResectionToolbar::Deactivated() {
  map::EndMapTool();
  Draw(1);
  m_bActive = 0;
}

void CResectionToolbar::ShowTexts() {
  if (!GetSafeHwnd()) return;
  // SetWindowText sends EN_CHANGE at once; the flag stops OnCommand from taking the bar's own text
  // for typing and calling SetPointText again.
  m_bFilling = 1;
  SetDlgItemText(kResult, m_strResult);
  if (m_bControlsCreated) {
    CString now;
    m_editPoint.GetWindowText(now);
    // Written only when different, as setting the text would move the caret while the user types.
    if (now != m_strPoint) m_editPoint.SetWindowText(m_strPoint);
    m_editHeight.GetWindowText(now);
    if (now != m_strHeight) m_editHeight.SetWindowText(m_strHeight);
    m_btnList.EnableWindow(m_resection.GetCount() > 0);
    m_btnAccept.EnableWindow(m_resection.m_solved ? TRUE : FALSE);
    if (m_labelResult.GetSafeHwnd()) m_labelResult.SetTextColor(m_resultColour);
  }
  if (CWnd* label = GetDlgItem(kResult)) label->Invalidate();
  m_bFilling = 0;
}

// The points observed so far, in the order first observed, each repeat counted: "Observed: 2
// (2×), 3, 10. ", so that a point measured again is seen to be. Empty before the first.
CString CResectionToolbar::ObservedText() {
  std::vector<std::pair<CString, int>> seen;
  for (ResectionObs* o = m_resection.GetFirst(); o; o = m_resection.GetNext()) {
    const CString name = o->point ? o->point->getName() : o->name;
    auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == name; });
    if (it == seen.end()) seen.push_back({name, 1});
    else ++it->second;
  }
  if (seen.empty()) return CString();
  CString text = host::Text(15070);
  for (size_t i = 0; i < seen.size(); ++i) {
    if (i > 0) text += L", ";
    text += seen[i].first;
    if (seen[i].second > 1) {
      CString times;
      times.Format(L" (%d\u00D7)", seen[i].second);
      text += times;
    }
  }
  return text + L". ";
}

void CResectionToolbar::Refresh() {
  // Comes first: the message, its colour, the accept button and the sketch are all read from this
  // result.
  m_resection.Solve();
  m_strResult = m_resection.GetMessage();
  m_resultColour = m_resection.m_solved ? kSolvedColour : kFailedColour;
  ShowTexts();
  Draw(0);
}

void CResectionToolbar::Draw(int clearOnly) {
  // The old sketch is removed first in every case, so an inactive bar or clearOnly leaves the map
  // without one.
  map::ClearSketch(kSketch);
  m_lastSketch = MapSketch();
  if (!clearOnly && m_bActive) {
    MapSketch s;
    // Solved, the station is drawn with a line to each point used; the line style tells whether
    // the point's first used observation counts horizontally. Unsolved, there is no station to
    // draw from, so the points get markers.
    if (m_resection.m_solved) {
      PNT st;
      m_resection.GetStationPnt(&st);
      s.symbols.push_back({st, 2866});
      for (ResectionObs* o = m_resection.GetFirstUsedPoint(); o; o = m_resection.GetNextUsedPoint())
        s.lines.push_back({st, PointOf(*o), 1, o->useHorizontal ? "----" : "- - "});
    } else {
      for (ResectionObs* o = m_resection.GetFirstUsedPoint(); o; o = m_resection.GetNextUsedPoint())
        s.markers.push_back({PointOf(*o), 5, 4.0, 1, 3.0});
    }
    // The point waiting for its sighting is marked whether or not there is a solution.
    if (m_pTarget) {
      PNT t;
      crds_initPnt(&t);
      points::GetPnt(m_pTarget, &t);
      s.markers.push_back({t, 1, 4.0, 0, 0.0});
    }
    map::DrawSketch(kSketch, s);
    m_lastSketch = s;
  }
  map::Update();
}

void CResectionToolbar::SetPointText(const CString& name) {
  m_strPoint = name;
  CString trimmed = name;
  trimmed.Trim();
  // Runs at each change of the field, so the target is null while the typed name matches no point,
  // and the marker follows the typing. The text itself is kept untrimmed.
  m_pTarget = trimmed.IsEmpty() ? nullptr : points::Lookup(trimmed);
  instrumentbar::UpdateKeys();
  Draw(0);
}

void CResectionToolbar::SetHeightText(const CString& text) {
  m_resection.instrumentHeight = ReadField(text, m_resection.instrumentHeight, false);
  m_strHeight = host::FormatDistance(m_resection.instrumentHeight);
  // The height enters the station elevation and the elevation residuals, so a new one needs a new
  // solve.
  Refresh();
}

void CResectionToolbar::OnPointFocus() {
  map::SetMessage(ObservedText() + host::Text(15069));
  map::SetPickListener(this);
}

void CResectionToolbar::OnHeightFocus() { map::EndMapTool(); }

void CResectionToolbar::InputCallback(int code, void* item, long value, unsigned kind) {
  (void)value, (void)kind;
  if (code != kPickCode || !item || !m_bActive) return;
  // The sender must have passed an Object pointer as the item, because the cast from void cannot
  // check it. An object that is not a point is ignored.
  auto* point = dynamic_cast<CgPoint*>(static_cast<Object*>(item));
  if (!point) return;
  map::EndMapTool();
  // A picked point goes through the same name lookup as a typed one; ShowTexts then puts the name
  // into the field.
  SetPointText(point->getName());
  ShowTexts();
  if (m_bControlsCreated && IsWindowVisible()) m_editHeight.SetFocus();
}

void CResectionToolbar::AddObservation(TSObservation obs) {
  OnUiThread();
  // Without a target the sighting cannot be tied to known coordinates and is dropped.
  if (!m_pTarget) return;
  m_resection.AddObservation(m_pTarget, obs);
  // Cleared before Refresh so that the marker goes, and so that the next sighting waits for a
  // point to be named again.
  m_pTarget = nullptr;
  m_strPoint.Empty();
  Refresh();
  // The map's prompt line says what has been observed, a point observed again too.
  map::SetMessage(ObservedText() + host::Text(15069));
  if (m_bControlsCreated && IsWindowVisible()) m_editPoint.SetFocus();
}

void CResectionToolbar::OnList() {
  if (m_resection.GetCount() == 0) return;
  map::EndMapTool();
  m_pList->Run(m_resection);
  // The list may have changed flags, and with them the solution, the accept button and the lines
  // in the map.
  Refresh();
}

void CResectionToolbar::EndTool() {
  map::EndMapTool();
  map::ClearSketch(kSketch);
  m_lastSketch = MapSketch();
  map::Update();
  // From here on picks are ignored and Draw only clears, even if a call still reaches the bar.
  m_bActive = 0;
  mainframe::ActivateResectionTool(0);
  instrumentbar::ReturnToPersistentMode();
}

void CResectionToolbar::OnAccept() {
  if (!m_resection.m_solved) return;
  map::EndMapTool();
  // On any other result the bar stays open with its observations, though picking in the map has
  // already ended.
  if (m_manager.AcceptResection(m_resection) != 1) return;
  EndTool();
}

void CResectionToolbar::OnClose() { EndTool(); }

BOOL CResectionToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (!m_bControlsCreated) return CXGToolbar::OnCommand(wParam, lParam);
  if (id == kPoint || id == kHeight) {
    CString text;
    GetDlgItemText(static_cast<int>(id), text);
    if (id == kPoint) {
      if (code == EN_SETFOCUS) OnPointFocus();
      else if ((code == EN_CHANGE || code == EN_KILLFOCUS) && !m_bFilling) SetPointText(text);
    } else {
      // Unlike the point name, the height is read only on leaving the field: SetHeightText
      // rewrites the text in its display format, which would disturb a half-typed number.
      if (code == EN_SETFOCUS) OnHeightFocus();
      else if (code == EN_KILLFOCUS && !m_bFilling) SetHeightText(text);
    }
    return TRUE;
  }
  switch (id) {
    case kList: OnList(); return TRUE;
    case kAccept: OnAccept(); return TRUE;
    case kClose: OnClose(); return TRUE;
    default: return CXGToolbar::OnCommand(wParam, lParam);
  }
}

void CResectionToolbar::OnPaint() {
  CXGToolbar::OnPaint();
  if (!m_bLayoutPending || !m_bControlsCreated) return;
  CRect rc;
  GetClientRect(&rc);
  // Three rows of equal height, at most 400 wide. A client area of 400 by 100 gives rh = 96 / 3 =
  // 32, rows starting at 1, 34 and 67, a square list button at the right end, and below it columns
  // of 140, 160 and 100.
  const int w = std::min(400, static_cast<int>(rc.Width()));
  const int rh = (rc.Height() - 4) / 3;
  // Too small to hold the rows; the pending flag stays set and the next paint tries again.
  if (w <= 8 || rh <= 4) return;
  const int x = rc.left, y = rc.top + 1;
  auto place = [&](int id, int left, int top, int width) {
    if (CWnd* c = GetDlgItem(id)) c->MoveWindow(left, top, width, rh);
  };
  place(kResult, x + 1, y, w - rh - 2);
  place(kList, x + w - rh, y, rh);
  const int a = w * 35 / 100, b = w * 40 / 100;
  place(kAccept, x + 1, y + rh + 1, a - 2);
  place(kPointLabel, x + a, y + rh + 1, b - 1);
  place(kPoint, x + a + b, y + rh + 1, w - a - b - 1);
  place(kClose, x + 1, y + 2 * rh + 2, a - 2);
  place(kHeightLabel, x + a, y + 2 * rh + 2, b - 1);
  place(kHeight, x + a + b, y + 2 * rh + 2, w - a - b - 1);
  m_bLayoutPending = 0;
}
