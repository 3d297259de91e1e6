/*
 * Builds a closed boundary as a flat list of point copies, draws it in the map's work area and
 * measures it. An arc takes three neighbouring entries, corner, arc entry, corner, so drawing and
 * computing walk the list in pairs and let an arc entry wait for the corner behind it. AddElement,
 * RemoveLast and ReverseLast redraw at once but leave the figures alone; ComputeArea must run
 * afterwards to renew them, and UpdateDisplay turns them into texts. The closing side from last
 * entry to first is not stored, only added when drawing or computing.
 */
#include "app/cogo/AreaCalcDlg.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "tools/base/Btn.h"
#include "tools/calc/CogoArea.h"

namespace {

UINT TemplateFor() {
  CLindquayApp* app = GetLindquayApp();
  return app && app->IsLandscape() ? CAreaCalcDlg::kLandscapeTemplate : CAreaCalcDlg::kTemplate;
}

CSurveyUtility& Units() {
  static CSurveyUtility fallback;
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetSurveyUtility() : fallback;
}

CMainFrame* Frame() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMainFrame() : nullptr;
}

bool IsArcEntry(const structAreaRec& r) {
  return r.kind >= structAreaRec::kCentreShort && r.kind <= structAreaRec::kThrough;
}

// The boundary's drawing: dashed, colour 1, in the construction lines' own group.
constexpr int kColour = 1, kDashed = 1, kGroup = 0;
constexpr int kStartSymbol = 2742, kEndSymbol = 2743;

}  // namespace

CAreaCalcDlg::CAreaCalcDlg(CWnd* parent) : CXGDialog(TemplateFor(), parent) {}

// Defined here, where CBtn is a complete type: the header only forward-declares it, and the
// unique_ptr that owns the map button needs the whole type to delete it.
CAreaCalcDlg::~CAreaCalcDlg() = default;

// Compares plan position only, strictly within 0.000001 on each axis, so points at the same E and
// N but different elevations count as one. A null on either side is no match.
int CAreaCalcDlg::SamePoint(const PNT* a, const PNT* b) {
  if (!a || !b) return 0;
  return std::fabs(a->E - b->E) < 0.000001 && std::fabs(a->N - b->N) < 0.000001 ? 1 : 0;
}

// With to null the point is appended as it is, without a comparison with the last entry; the tool
// bar adds an arc entry and then its end corner this way. Traced for a line from C to B on the
// list A, B: the ends are swapped, the old B is dropped, and B, C are appended, giving A, B, C.
void CAreaCalcDlg::AddElement(const PNT* from, const PNT* to, const PNT* arcPoint, int kind) {
  if (!from) return;
  PNT a = *from, b;
  if (to) b = *to;
  // A line or arc joins the boundary at its last entry: from there on, or turned round.
  bool dropLast = false;
  if (to && !m_list.empty()) {
    const PNT& last = m_list.back()->pnt;
    if (SamePoint(&last, &a)) {
      dropLast = true;
    } else if (SamePoint(&last, &b)) {
      dropLast = true;
      std::swap(a, b);
    }
  }
  try {
    // The entries are made in a side vector, so an allocation that throws leaves m_list as it was,
    // and the return then skips the redraw.
    std::vector<std::unique_ptr<structAreaRec>> added;
    auto add = [&added](const PNT& p, int k) {
      auto r = std::make_unique<structAreaRec>();
      r->pnt = p;
      r->kind = k;
      added.push_back(std::move(r));
    };
    if (!to) {
      add(a, kind);
    } else if (!arcPoint) {
      add(a, kind);
      add(b, kind);
    } else {
      add(a, structAreaRec::kVertex);
      add(*arcPoint, kind);
      add(b, structAreaRec::kVertex);
    }
    // Room first, so that the list is changed only once nothing more can fail.
    m_list.reserve(m_list.size() + added.size());
    if (dropLast) m_list.pop_back();
    for (auto& r : added) m_list.push_back(std::move(r));
  } catch (const std::bad_alloc&) { return; }
  DrawBoundary(0);
}

void CAreaCalcDlg::RemoveLast() {
  if (m_list.empty()) return;
  m_list.pop_back();
  if (!m_list.empty() && IsArcEntry(*m_list.back())) m_list.pop_back();
  DrawBoundary(0);
}

// For A, B, C the last two trade places, giving A, C, B: the last side now runs from C to B and
// the one before it from A to C. If only an arc entry and a corner are there, nothing changes.
void CAreaCalcDlg::ReverseLast() {
  const size_t n = m_list.size();
  if (n < 2) return;
  if (!IsArcEntry(*m_list[n - 2])) std::swap(m_list[n - 1], m_list[n - 2]);
  else if (n >= 3) std::swap(m_list[n - 1], m_list[n - 3]);  // corner, arc entry, corner: the arc the other way
  DrawBoundary(0);
}

void CAreaCalcDlg::ClearList() { m_list.clear(); }

// The cogoArea calls take no handle, so init, the sides and close share state and must run in this
// order with no other area computation in between. Below two entries the figures stay zero and
// m_bComputed 0, which makes UpdateDisplay show its placeholder texts.
void CAreaCalcDlg::ComputeArea() {
  m_dArea = m_dPerimeter = 0.0;
  m_bComputed = 0;
  if (m_list.size() >= 2) {
    const PNT& first = m_list.front()->pnt;
    cogoArea_init(&first);
    for (size_t i = 1; i < m_list.size(); ++i) {
      const structAreaRec& p = *m_list[i - 1];
      const PNT& e = m_list[i]->pnt;
      // The earlier entry of the pair decides the side. For A, centre, B the pair A-centre adds
      // nothing, so the traverse still stands at A when centre-B adds the arc from centre and end
      // alone.
      switch (p.kind) {
        case structAreaRec::kVertex:
          if (!IsArcEntry(*m_list[i])) cogoArea_addLine(&e);
          break;  // an arc entry waits for its end corner
        case structAreaRec::kCentreShort: cogoArea_addArc(&p.pnt, &e, 0); break;
        case structAreaRec::kCentreLong: cogoArea_addArc(&p.pnt, &e, 1); break;
        case structAreaRec::kThrough: cogoArea_add3ptArc(&p.pnt, &e); break;
        default: break;
      }
    }
    cogoArea_addLine(&first);
    cogoArea_closeArea(&m_dArea, &m_dPerimeter, nullptr);
    m_bComputed = 1;
  }
  UpdateDisplay();
}

void CAreaCalcDlg::UpdateDisplay() {
  if (m_bComputed) {
    CSurveyUtility& units = Units();
    const int base = units.GetDefaultAreaUnit();
    int first = 0, second = 0;  // 0: the job's area unit
    // Either unit of a pair selects the whole pair in a fixed order: a job in 14 shows 13 in the
    // first row and 14 in the second, just as a job in 13 does.
    if (base == 13 || base == 14) first = 13, second = 14;
    else if (base == 15 || base == 16) first = 15, second = 16;
    else if (base == 17 || base == 18) first = 17, second = 18;
    // Each row names its unit where the job's unit has a pair; otherwise both show the job's.
    m_strCaption1 = first == 13 ? ShellText(20536) : first ? ShellText(20540) : ShellText(20516);
    m_strCaption2 = second == 14 ? ShellText(20537) : second ? ShellText(20541) : ShellText(20516);
    m_strArea1 = units.FormatArea(m_dArea, base, first);
    m_strArea2 = units.FormatArea(m_dArea, base, second);
    m_strPerimeter = units.FormatDistance(m_dPerimeter);
  } else {
    m_strArea1 = ShellText(20534);
    m_strArea2.Empty();
    m_strPerimeter = ShellText(20535);
  }
  if (!GetSafeHwnd()) return;
  if (!m_strCaption1.IsEmpty()) SetDlgItemText(kArea1Caption, m_strCaption1);
  if (!m_strCaption2.IsEmpty()) SetDlgItemText(kArea2Caption, m_strCaption2);
  SetDlgItemText(kArea1, m_strArea1);
  SetDlgItemText(kArea2, m_strArea2);
  SetDlgItemText(kPerimeter, m_strPerimeter);
  m_bLayout = 1;
  Invalidate();
}

CString CAreaCalcDlg::Text(int id) const {
  switch (id) {
    case kArea1: return m_strArea1;
    case kArea2: return m_strArea2;
    case kArea1Caption: return m_strCaption1;
    case kArea2Caption: return m_strCaption2;
    case kPerimeter: return m_strPerimeter;
    default: return CString();
  }
}

// Also clears marker set 1, where the tool bar marks its waiting arc point; the boundary's own two
// markers go into set 0. The map is updated even when nothing is drawn.
void CAreaCalcDlg::DrawBoundary(int clearOnly) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (model) {
    model->ClearConstructionLines(0);
    model->ClearConstructionLines(1);
    model->ClearWorkareaMarkers(0);
    model->ClearWorkareaMarkers(1);
  }
  if (model && clearOnly != 1 && !m_list.empty()) {
    const PNT* arcStart = nullptr;
    for (size_t i = 1; i < m_list.size(); ++i) {
      const structAreaRec& p = *m_list[i - 1];
      const structAreaRec& e = *m_list[i];
      switch (p.kind) {
        case structAreaRec::kVertex:
          if (IsArcEntry(e)) arcStart = &p.pnt;
          else model->DrawConstructionLine(&p.pnt, &e.pnt, kColour, kDashed, kGroup);
          break;
        case structAreaRec::kCentreShort:
        case structAreaRec::kCentreLong:
          if (arcStart)
            model->DrawConstructionArc(arcStart, &p.pnt, &e.pnt, p.kind == structAreaRec::kCentreLong ? 1 : 0, kColour,
                                       kDashed, kGroup);
          break;
        case structAreaRec::kThrough:
          if (arcStart) model->DrawConstructionArcPnt(arcStart, &p.pnt, &e.pnt, 0, kColour, kDashed, kGroup);
          break;
        default: break;
      }
    }
    model->DrawConstructionLine(&m_list.back()->pnt, &m_list.front()->pnt, kColour, kDashed, kGroup);
    const CString startLabel = ShellText(20538), endLabel = ShellText(20539);
    model->DrawWorkareaPoint(&m_list.front()->pnt, kStartSymbol, 0, 1, startLabel, 1);
    model->DrawWorkareaPoint(&m_list.back()->pnt, kEndSymbol, 0, 1, endLabel, 1);
  }
  tw::mapview::ToolsUpdateMap(0);
}

BOOL CAreaCalcDlg::OnInitDialog() {
  SetTitle(ShellText(20516));
  SetKeyLayout(1);
  SetLeftKey(ShellText(20517), 0);
  SetRightKey(GetAltRightKeyText2(), m_nKeyIcon[1]);
  SetHelpPage(L"Area.htm");
  CXGDialog::OnInitDialog();
  if (GetDlgItem(kShowMap)) {
    auto* map = new CBtn;
    map->Initialize(this, kShowMap, 2712, ShellText(62000), 0, 0, 13, 0, 24);
    map->SetIcon(2712, CSize(24, 24));
    map->SetWindowText(ShellText(62000));
    m_mapButton.reset(map);
  }
  ClearList();
  ComputeArea();
  return TRUE;
}

// The question comes up only when there is a boundary. A yes empties the list before the redraw,
// which then just removes the old figure; otherwise the boundary is drawn again for the tool bar
// to extend.
void CAreaCalcDlg::OnOK() {
  if (HasEntries() && AskNewBoundary() == 1) ClearList();
  DrawBoundary(0);
  if (CMainFrame* frame = Frame()) frame->ActivateAreaTool(1);
  HideModeless();
}

int CAreaCalcDlg::AskNewBoundary() {
  CPrompt prompt(GetTitle(), this);
  return prompt.AskYesNo(ShellText(20543), 1, CString());
}

void CAreaCalcDlg::OnCancel() {
  DrawBoundary(1);
  HideModeless();
  if (CMainFrame* frame = Frame()) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

void CAreaCalcDlg::OnShowMap() {
  DrawBoundary(0);
  HideModeless();
  if (CMainFrame* frame = Frame()) frame->ShowMapViewBar(1, this);
}

// m_bLayout is dropped only after PaintAndLayout has succeeded, so a layout request met by a
// failed paint is kept for the next one.
void CAreaCalcDlg::OnPaint() {
  if (m_bLayout) m_bLayoutDirty = 1;
  CRect r;
  if (!PaintAndLayout(r)) return;
  m_bLayout = 0;
  const int w = r.Width();
  const int captions[3] = {kArea1Caption, kArea2Caption, kPerimeterCaption};
  const int fields[3] = {kArea1, kArea2, kPerimeter};
  // At a width of 240 the caption gets 80 and the field runs from 90 to 234, leaving 6 at the
  // right; from 330 upwards the caption stays at 110.
  const int captionWidth = std::min(110, w / 3);
  for (int i = 0; i < 3; ++i) {
    const int y = r.top + 30 + i * 28;
    if (CWnd* c = GetDlgItem(captions[i])) {
      c->MoveWindow(r.left + 6, y, captionWidth, 22);
      c->ShowWindow(SW_SHOW);
    }
    if (CWnd* f = GetDlgItem(fields[i])) {
      f->MoveWindow(r.left + 10 + captionWidth, y, w - captionWidth - 16, 22);
      f->ShowWindow(SW_SHOW);
    }
  }
  if (CWnd* map = GetDlgItem(kShowMap))
    map->MoveWindow(r.left + 6, r.top + 30 + 3 * 28 + 10, std::min(120, w - 12), 34);
}

BOOL CAreaCalcDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kShowMap) {
    OnShowMap();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
