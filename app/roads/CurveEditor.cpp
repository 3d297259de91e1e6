/*
 * Keeps one circular curve solved while it is being edited. Open takes a working copy and builds
 * the grid; a new method, a typed value or a map pick is then written into that copy and followed
 * by Recalculate, which solves it, refills the cells and sets which cells are open and whether OK
 * is enabled. The bits of the method word decide which rows the surveyor may change. m_pCopy and
 * m_pCurve are set together in Open and dropped together in Close, so a null copy means that no
 * curve is being edited and input changes nothing.
 */
#include "app/roads/CurveEditor.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/RoadsGrid.h"
#include "app/roads/EditorSeams.h"
#include "platform/grid/GridCtrl.h"
#include "tools/model/PointType.h"

CCurveEditor* CCurveEditor::s_pThis = nullptr;

// Each word is a set of bits matched against kEditableWhen. For example 3097 is 0xC19: its bits
// 0x400, 0x10 and 0x8 open delta, radius and rotation, while 0x800 and 0x1 belong to no row.
const CCurveEditor::Method CCurveEditor::kMethods[15] = {{20851, 3097}, {20852, 2137}, {20853, 2105}, {20854, 3337},
                                                         {20855, 2377}, {20856, 2345}, {20857, 3593}, {20858, 2633},
                                                         {20859, 2601}, {20860, 3145}, {20861, 3113}, {20862, 15},
                                                         {20863, 3083}, {20864, 2123}, {20865, 2091}};

namespace {

// The method-word bit that makes a row's value editable; 0 never, ~0u always.
constexpr unsigned kAlways = ~0u;
// Indexed by Row, so a change to the enum needs the same change here. Word 15 (0xF) opens rotation
// by 0x8, the three centre rows by 0x2 and the end name, northing and easting by 0x4.
constexpr unsigned kEditableWhen[CCurveEditor::kRows] = {0x8, 0x20, 0x10, 0x40, 0x80, 0x400, 0x100, 0x200,   0,
                                                         0x2, 0x2,  0x2,  0,    0,    0,     0,     kAlways, 0x4,
                                                         0,   0x4,  0x4,  0,    0,    0,     0};

// The point of a name row: centre 0, start 1, end 2; -1 for other rows.
int PointIndex(int row) {
  switch (row) {
    case CCurveEditor::kCenterName:
    case CCurveEditor::kCenterNorth:
    case CCurveEditor::kCenterEast: return 0;
    case CCurveEditor::kStartName:
    case CCurveEditor::kStartNorth:
    case CCurveEditor::kStartEast: return 1;
    case CCurveEditor::kEndName:
    case CCurveEditor::kEndNorth:
    case CCurveEditor::kEndEast: return 2;
    default: return -1;
  }
}

// The result points into the curve, so setting its coordinates changes the curve itself. Index -1
// from PointIndex ends as null, which callers test before they use the index on m_names.
PointType* PointOf(CurveLQ& c, int index) {
  switch (index) {
    case 0: return c.getCenter();
    case 1: return c.getStart();
    case 2: return c.getEnd();
    default: return nullptr;
  }
}

}  // namespace

CCurveEditor::CCurveEditor() : CElementEditor(kTemplate, 20870) { s_pThis = this; }

CCurveEditor::~CCurveEditor() {
  // A newer editor may already have put itself in s_pThis, so only the registered one clears it.
  if (s_pThis == this) s_pThis = nullptr;
}

CComboBox* CCurveEditor::MethodList() const { return static_cast<CComboBox*>(GetDlgItem(kMethodList)); }

const CString& CCurveEditor::PointName(int row) const {
  // The result is a reference, so rows without a point need an empty string that outlives the
  // call.
  static const CString none;
  const int i = PointIndex(row);
  return i < 0 ? none : m_names[i];
}

BOOL CCurveEditor::OnInitDialog() {
  SetHelpPage(L"curve_calculator.htm");
  CElementEditor::OnInitDialog();
  if (CComboBox* list = MethodList()) {
    list->ResetContent();
    for (const Method& m : kMethods) {
      const int i = list->AddString(Text(m.text));
      // The word travels with the entry, so OnCommand gets the right method even if the list box
      // places entries in another order than kMethods.
      list->SetItemData(i, m.word);
    }
  }
  return TRUE;
}

// The window must exist before Recalculate fills its controls. Names are emptied because they
// belong to the previous curve; the new one brings only coordinates, so its name rows start blank.
void CCurveEditor::Open(CurveLQ* curve, CAlignEditor* owner) {
  if (!curve) return;
  EnsureWindow();
  m_pCurve = curve;
  m_pOwner = owner;
  for (CString& n : m_names) n.Empty();
  m_pCopy = std::make_unique<CurveLQ>(*curve);
  SetTitle(Text(20870));
  Recalculate(1);
}

// The one place where the copy is solved and shown. With rebuild the rows are made anew first,
// which wipes their texts and states; without it only values, states and the OK key are renewed.
// The steps build on each other: solve, write the cells, then judge the cells.
void CCurveEditor::Recalculate(int rebuild) {
  if (!m_pCopy) return;
  const bool landscape = tw::roads::GetEditorUi().IsLandscape() != 0;
  if (rebuild) {
    std::vector<UINT> labels;
    // The 27 ids give 25 labels, one for each Row: 20879 and 20881 are two wordings of the arc
    // degree row, 20880 and 20882 of the chord degree row, and the orientation picks one of each
    // pair. The label order must match the enum.
    for (UINT id = 20873; id <= 20899; ++id) {
      if (id == 20879 || id == 20881) {
        if (id == 20879) labels.push_back(landscape ? 20879 : 20881);
        continue;
      }
      if (id == 20880 || id == 20882) {
        if (id == 20880) labels.push_back(landscape ? 20880 : 20882);
        continue;
      }
      labels.push_back(id);
    }
    BuildPropertyGrid(labels, landscape ? 150 : 120, true);
    for (int r : {kCenterName, kStartName, kEndName}) Grid().SetItemImage(r, 0, kPickImage);
  }
  CurveLQ& c = *m_pCopy;
  // After a failed solve the highlight is not redrawn, so the map keeps the last one drawn.
  m_bFailed = c.CalcCurv() ? 0 : 1;
  if (!m_bFailed) DrawHighlight();

  // Selecting an entry from code sends no CBN_SELCHANGE, so this does not lead back into
  // OnCommand.
  if (CComboBox* list = MethodList())
    for (int i = 0; i < list->GetCount(); ++i)
      if (static_cast<unsigned>(list->GetItemData(i)) == c.GetCalcMethod()) list->SetCurSel(i);

  SetRotationCell(kRot, c.getRot(), 20901, 20902);
  const double sta = c.getStaStart();
  // A curve without a length gets the null value here, which leaves both the length and the end
  // station blank.
  const double length = c.hasValue_Length() ? c.getLength() : kNullValue;
  SetValue(kLength, Dist(length));
  SetValue(kRadius, Dist(c.getRadius()));
  SetValue(kChord, Dist(c.getChord()));
  SetValue(kChordDir, Direction(c.getDirChord()));
  SetValue(kDelta, Angle(c.getDelta()));
  SetValue(kDegreeArc, Angle(c.getDegreeOfCurveArc()));
  SetValue(kDegreeChord, Angle(c.getDegreeOfCurveChord()));
  SetValue(kTangent, Dist(c.getTangent()));
  SetValue(kCenterName, m_names[0]);
  SetValue(kCenterNorth, Dist(tw::roads::PlanOf(c.getCenter()).N));
  SetValue(kCenterEast, Dist(tw::roads::PlanOf(c.getCenter()).E));
  SetValue(kStartName, m_names[1]);
  SetValue(kStartStation, Dist(sta));
  SetValue(kStartNorth, Dist(tw::roads::PlanOf(c.getStart()).N));
  SetValue(kStartEast, Dist(tw::roads::PlanOf(c.getStart()).E));
  SetValue(kDirStart, Direction(c.getDirStart()));
  SetValue(kEndName, m_names[2]);
  // A station at the end needs both parts: start 100 and length 50 give 150, while a null in
  // either would make the sum meaningless, so the cell is emptied.
  SetValue(kEndStation, IsDefinedValue(sta) && IsDefinedValue(length) ? Dist(sta + length) : CString());
  SetValue(kEndNorth, Dist(tw::roads::PlanOf(c.getEnd()).N));
  SetValue(kEndEast, Dist(tw::roads::PlanOf(c.getEnd()).E));
  SetValue(kDirEnd, Direction(c.getDirEnd()));
  if (c.getPI()) {
    const double t = c.getTangent();
    SetValue(kPIStation, IsDefinedValue(sta) && IsDefinedValue(t) ? Dist(sta + t) : CString());
    SetValue(kPINorth, Dist(tw::roads::PlanOf(c.getPI()).N));
    SetValue(kPIEast, Dist(tw::roads::PlanOf(c.getPI()).E));
  }
  const unsigned method = c.GetCalcMethod();
  // A curve is judged once the surveyor has given every value its method takes (a size is
  // given when it is not zero, a point by its coordinates; the rotation and the start direction
  // come with the curve): until then a failed solve only keeps OK off.
  auto size = [](double v) { return IsDefinedValue(v) && v != 0.0; };
  // The default case covers the coordinate rows and reads the cell text, so this must run after
  // the values above were written. Point names count as given because typed coordinates can stand
  // in for them.
  auto given = [&](int r) {
    switch (r) {
      case kRot:
      case kCenterName:
      case kEndName:
      case kDirStart: return true;
      case kLength: return size(length);
      case kRadius: return size(c.getRadius());
      case kChord: return size(c.getChord());
      case kDelta: return size(c.getDelta());
      case kDegreeArc: return size(c.getDegreeOfCurveArc());
      case kDegreeChord: return size(c.getDegreeOfCurveChord());
      default: return !Grid().GetItemText(r, 1).IsEmpty();
    }
  };
  bool complete = true;
  for (int r = 0; r < kRows; ++r) {
    const unsigned bit = kEditableWhen[r];
    // kAlways is tested by itself so that the row stays open even for a method word of 0.
    const bool editable = bit == kAlways || (bit != 0 && (method & bit) != 0);
    SetGridCellReadOnly(r, 1, editable ? 0 : 1);
    if (editable && !given(r)) complete = false;
  }
  if (m_bFailed && complete) ShowFailure(20900);
  // No half-computed curve goes into the alignment: OK waits for a good solve.
  if (m_pKeys[0] && m_pKeys[0]->GetSafeHwnd()) m_pKeys[0]->EnableWindow(m_bFailed ? FALSE : TRUE);
  Grid().Refresh();
}

// Takes an index into kMethods, not a position in the list box; an index outside 0 to 14 is
// ignored.
void CCurveEditor::OnMethodChange(int index) {
  if (!m_pCopy || index < 0 || index >= 15) return;
  m_pCopy->SetCalcMethod(kMethods[index].word);
  Recalculate(0);
}

BOOL CCurveEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(static_cast<DWORD>(wParam)) == kMethodList && HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE) {
    if (CComboBox* list = MethodList()) {
      const int i = list->GetCurSel();
      if (i >= 0 && m_pCopy) {
        m_pCopy->SetCalcMethod(static_cast<unsigned>(list->GetItemData(i)));
        Recalculate(0);
      }
    }
    return TRUE;
  }
  return CElementEditor::OnCommand(wParam, lParam);
}

// Copies the job point's name and plan coordinates; no link to the job point stays, so later
// changes to it do not reach the curve. The name is held only in the editor and is not written to
// the curve. The caller runs Recalculate.
void CCurveEditor::TakePoint(int row, CgPointLQ* point) {
  const int i = PointIndex(row);
  PointType* p = m_pCopy ? PointOf(*m_pCopy, i) : nullptr;
  if (!p || !point) return;
  m_names[i] = point->getName();
  p->setNorthing(point->getNorthing());
  p->setEasting(point->getEasting());
}

// Writes the typed value into the copy and solves again, which also rewrites the edited cell in
// the job's format. Rows without a case return before the solve.
void CCurveEditor::OnGridEndEdit(int row, const CString& text) {
  if (!m_pCopy) return;
  CurveLQ& c = *m_pCopy;
  switch (row) {
    case kRot: c.setRot(RotationFromText(text, 20906)); break;
    case kLength: c.setLength(ParseDist(text)); break;
    case kRadius: c.setRadius(ParseDist(text)); break;
    case kChord: c.setChord(ParseDist(text)); break;
    case kDelta: c.setDelta(ParseAngle(text)); break;
    case kDegreeArc: c.setDegreeOfCurveArc(ParseAngle(text)); break;
    case kDegreeChord: c.setDegreeOfCurveChord(ParseAngle(text)); break;
    case kCenterName:
    case kStartName:
    case kEndName: {
      CgPointLQ* point = tw::roads::GetEditorUi().FindJobPoint(text);
      if (point) {
        TakePoint(row, point);
      } else {
        // An unknown name is dropped but the coordinates stay, so the solve below still works with
        // the former position.
        m_names[PointIndex(row)].Empty();
        tw::roads::GetEditorUi().ShowMessage(GetTitle(), Text(20907) + text + Text(20908), this);
      }
      break;
    }
    case kCenterNorth:
    case kCenterEast:
    case kStartNorth:
    case kStartEast:
    case kEndNorth:
    case kEndEast: {
      const int i = PointIndex(row);
      if (PointType* p = PointOf(c, i)) {
        const double v = ParseDist(text);
        if (row == kCenterNorth || row == kStartNorth || row == kEndNorth) p->setNorthing(v);
        else p->setEasting(v);
      }
      // A typed coordinate moves the point away from the job point it was named after, so the name
      // no longer holds.
      m_names[i].Empty();
      break;
    }
    case kDirStart: c.setDirStart(ParseAngle(text)); break;
    case kDirEnd: c.setDirEnd(ParseAngle(text)); break;
    default: return;
  }
  Recalculate(0);
}

void CCurveEditor::OnGridClick(int row, int col) {
  if (col == 1) {
    OnValueCellClick(row, col);
    return;
  }
  // A click on a label starts a map pick, but only where the current method lets the value cell be
  // edited; otherwise a pick could overwrite a point that the solver derives.
  if (col != 0 || row < 0 || row >= kRows || !Grid().IsCellEditable(row, 1)) return;
  m_nPickRow = row;
  const UINT prompt = row == kCenterName ? 20903 : row == kStartName ? 20904 : row == kEndName ? 20905 : 0;
  if (prompt) StartPick(row, prompt, &CCurveEditor::OnPointPickedCallback);
}

// The pick tool takes a plain function pointer without an object, so the answer finds its editor
// through s_pThis; once that is null the answer is dropped.
void CCurveEditor::OnPointPickedCallback(int code, CgPointLQ* point) {
  if (s_pThis) s_pThis->PickAnswered(code, point);
}

void CCurveEditor::OnPointPicked(int row, CgPointLQ* point) {
  if (row != kCenterName && row != kStartName && row != kEndName) return;
  TakePoint(row, point);
  Recalculate(0);
}

// Needs a working copy, which Recalculate has checked. Group 98 is emptied first, or the radius
// lines of earlier solves would pile up.
void CCurveEditor::DrawHighlight() {
  CurveLQ& c = *m_pCopy;
  bool drawn = false;
  const PNT start = tw::roads::PlanOf(c.getStart()), end = tw::roads::PlanOf(c.getEnd()),
            centre = tw::roads::PlanOf(c.getCenter());
  tw::roads::EditorUi& ui = tw::roads::GetEditorUi();
  ui.ClearConstructionLines(98);
  // The construction lines go in before the highlight's one map update.
  Highlight(
      [&] {
        // The two lines from the centre are drawn only if the curve itself could be drawn; the
        // start and end markers do not depend on it.
        drawn = c.DrawElement() != 0;
        if (!drawn) return;
        ui.DrawConstructionLine(centre, start, 3, 98);
        ui.DrawConstructionLine(centre, end, 3, 98);
      },
      {7, 8}, {{start, kStartMarker, 7}, {end, kEndMarker, 8}});
}

void CCurveEditor::PlaceControls(const CRect& area) {
  int top = area.top;
  if (CComboBox* list = MethodList()) {
    CRect rc;
    list->GetWindowRect(&rc);
    // Only the height is taken from the screen rectangle. With area.top 30 and a list 24 high, the
    // grid starts at 30 + 24 + 1 = 55; a list lower than 20 is stretched to 20.
    const int h = std::max<int>(20, rc.Height());
    list->MoveWindow(area.left + 1, top, area.Width() - 2, h);
    top += h + 1;
  }
  if (Grid().GetSafeHwnd()) {
    Grid().MoveWindow(area.left + 1, top, area.Width() - 2, area.bottom - top - 2);
    Grid().ShowWindow(SW_SHOW);
    Grid().ExpandLastColumn();
  }
}

void CCurveEditor::OnOK() {
  m_nClosedWith = 1;
  // Repeats the rule of the disabled key, so a call that arrives by another way cannot copy a
  // failed solve either. The editor then stays open.
  if (!m_pCopy || m_bFailed) return;
  m_pCurve->Copy(m_pCopy.get());
  Close();
}

void CCurveEditor::OnCancel() {
  m_nClosedWith = 0;
  Close();
}

// Shared end of OK and Cancel. The pointer is kept in a local because the members are cleared
// before the owner is called; the owner gets the curve in both cases and tells them apart by
// m_nClosedWith.
void CCurveEditor::Close() {
  ClearHighlight({7, 8});
  tw::roads::GetEditorUi().ClearConstructionLines(98);
  m_pCopy.reset();
  CurveLQ* curve = m_pCurve;
  m_pCurve = nullptr;
  ReturnToOwner(curve);
}
