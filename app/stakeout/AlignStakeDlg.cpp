/*
 * Shows the alignment stake-out values, takes edits and key presses, and starts navigation to the
 * stake. The values live in the calculation object m_calc: a handler changes them there,
 * DoDataExchange(0) writes them back to the fields, and UpdateGraphics redraws the section view
 * and the map lines. Start must bind an alignment and its settings before the values mean
 * anything. Stake hands the finished point to the stake bar and hides the screen. The position
 * image and the first-fit flag are shared by all instances of the screen.
 */
#include "app/stakeout/AlignStakeDlg.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/mapview/NDCControl.h"
#include "app/shell/SurveyUtility.h"
#include "app/stakeout/HostCalls.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/MapCalls.h"
#include "app/stakeout/StkManager.h"
#include "platform/graphics/db/HC.h"
#include "surface/api/kv.h"

namespace {

enum : int {
  kTitle = 20246,
  kTitleOf = 20261,
  kSourceSections = 20262,
  kSourceTemplate = 20263,
  kRight = 20243,
  kLeft = 20244,
  kCentre = 20245,
  kNoStakePoint = 20940,
};

// The position image, loaded once for the run of the program.
struct PositionImage {
  // Set before the first load, so an image that fails to load is not tried again at each redraw.
  int tried = 0, width = 0, height = 0;
  std::vector<unsigned char> pixels;
};
PositionImage g_position;
// While this is 0 the next section drawing fits the camera, whatever the zoom state. It is never
// set back, so it covers only the first drawing of the run.
int g_fittedOnce = 0;

// The position in this table is also the index into m_edits. The side field is listed to be set up
// like the others, though it is read-only.
const UINT kEdits[8] = {CAlignStakeDlg::kStation,     CAlignStakeDlg::kSectionOffset, CAlignStakeDlg::kSide,
                        CAlignStakeDlg::kExtraOffset, CAlignStakeDlg::kStakeOffset,   CAlignStakeDlg::kVertOffset,
                        CAlignStakeDlg::kDesignElev,  CAlignStakeDlg::kInterval};

}  // namespace

int CAlignStakeDlg::FittedOnce() { return g_fittedOnce; }

CAlignStakeDlg::CAlignStakeDlg(StkManager& manager, CWnd* parent, int landscape)
    : CXGDialog(landscape ? kTemplateLandscape : kTemplatePortrait, parent), m_mgr(manager), m_landscape(landscape) {}

CAlignStakeDlg::~CAlignStakeDlg() = default;

BOOL CAlignStakeDlg::OnInitDialog() {
  SetTitle(tw::stakeout::host::Text(kTitle));
  SetKeyLayout(2);
  SetRightKey(m_landscape ? GetAltRightKeyText2() : CString(), -1);
  SetHelpPage(L"alignment_staking_-_part_1.htm");
  CXGDialog::OnInitDialog();
  // The map key is too small for a caption: it shows the map glyph the road editors' map key shows.
  constexpr int kMapIcon = 2712;
  struct B {
    UINT id;
    int icon, tip, caption;
  };
  // Each row holds the control, its icon, the text number of its tip and that of its caption; a
  // caption of 0 means none.
  const B buttons[11] = {
      {kStakePoint, 637, 20249, 20250}, {kSlopeStake, 637, 20251, 20252}, {kSettings, 589, 20247, 20248},
      {kMap, kMapIcon, 20253, 0},       {kPrevStation, 0, 20257, 0},      {kNextStation, 0, 20258, 0},
      {kPrevPoint, 0, 20260, 0},        {kNextPoint, 0, 20259, 0},        {kZoomIn, 2644, 20254, 0},
      {kZoomOut, 2645, 20255, 0},       {kRefit, 682, 20256, 0}};
  for (int i = 0; i < 11; ++i) {
    const B& b = buttons[i];
    // A control the template lacks is skipped. Its slot in m_buttons stays unused, so the other
    // rows keep their index.
    if (!GetDlgItem(b.id)) continue;
    m_buttons[i].SubclassDlgItem(b.id, this);
    const int small = b.id == kZoomIn || b.id == kZoomOut || b.id == kRefit || b.id == kMap;
    m_buttons[i].Initialize(this, static_cast<int>(b.id), b.icon, tw::stakeout::host::Text(b.tip), 0, 0, 13, 0,
                            small ? 16 : 32);
    if (b.caption) m_buttons[i].SetWindowText(tw::stakeout::host::Text(b.caption));
  }
  for (int i = 0; i < 8; ++i) {
    if (!GetDlgItem(kEdits[i])) continue;
    m_edits[i].SubclassDlgItem(kEdits[i], this);
    m_edits[i].Init(0x100);
  }
  if (GetDlgItem(kView)) {
    m_view = std::make_unique<CNDCControl>();
    m_view->SubclassDlgItem(kView, this);
    m_view->CreateDriver();
  }
  // The side follows from the sign typed into the section offset and from the point keys, so it is
  // not typed here.
  if (auto* side = static_cast<CEdit*>(GetDlgItem(kSide))) side->SetReadOnly(TRUE);
  m_calc.side = -1.0;
  m_calc.sectionPoint = -1;
  m_bLayoutDirty = 1;
  DoDataExchange(0);
  return TRUE;
}

BOOL CAlignStakeDlg::DestroyWindow() {
  // The buttons are cleared while their windows still exist; the base call below destroys them.
  for (CBtn& b : m_buttons) b.Clear();
  return CXGDialog::DestroyWindow();
}

// Mode 1 is a fresh start on the alignment; any other mode resumes with the values its settings
// remember. The calculation can be started before the window exists, since the control updates
// below check for the handle.
void CAlignStakeDlg::Start(AlignmentLQ* alignment, int mode) {
  m_alignment = alignment;
  AlignStakeSettings& s = m_mgr.AlignStakeSettingsOf(alignment);
  if (mode == 1) {
    // The remembered values are wiped in the settings themselves, so the restoring start below
    // loads zeros and the alignment's start station through the same path as a resume.
    s.extraOffset = s.vertOffset = s.stakeOffset = 0.0;
    s.station = alignment && alignment->hasValue_StaStart() ? alignment->getStaStart() : 0.0;
  }
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  const double halfWidth = m_calc.halfWidth;
  m_calc.station = s.station;
  m_calc.extraOffset = m_calc.vertOffset = m_calc.stakeOffset = 0.0;
  // Restore is passed as 1 in both modes. The calculation's own half width is handed back to it,
  // so a start does not change it.
  m_calc.Start(alignment, &s, m_mgr.Settings().stationInterval, halfWidth, 1);
  if (mode == 1) {
    // A fresh start: the first section point, the first section station.
    m_calc.sectionPoint = 0;
    if (s.sectionSource == 1 && !m_calc.SectionStations().empty()) m_calc.station = m_calc.SectionStations().front();
    if (!s.surfaceOn) m_calc.FindSection();
  }
  CString title = tw::stakeout::host::Text(kTitleOf);
  if (alignment) title += alignment->getName();
  SetTitle(title);
  if (GetSafeHwnd()) {
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kStationList))) {
      list->ResetContent();
      // OnStationSelChange uses the list position as an index into SectionStations, so each
      // station needs its entry in the same order, even an empty one when no unit is available.
      for (double st : m_calc.SectionStations()) list->AddString(unit ? unit->FormatDistance(st) : CString());
      // Only provisional: DoDataExchange below selects the entry that matches the actual station,
      // or none.
      list->SetCurSel(0);
    }
    SetText(kSourceLabel, s.sectionSource == 1 ? tw::stakeout::host::Text(kSourceSections) + s.sectionLabel
                                               : tw::stakeout::host::Text(kSourceTemplate) + s.secondLabel);
  }
  UpdateControlStates();
  DoDataExchange(0);
  m_bLayoutDirty = 1;
  UpdateGraphics(0);
}

void CAlignStakeDlg::SetText(UINT id, const CString& text) {
  if (GetSafeHwnd() && GetDlgItem(id)) SetDlgItemText(id, text);
}

// Depends on the settings, the section-data flag and the interval, so it is called again after an
// edit that may have changed one of them.
void CAlignStakeDlg::UpdateControlStates() {
  if (!GetSafeHwnd()) return;
  AlignStakeSettings& s = m_calc.Settings();
  const int data = m_calc.HasSectionData();
  for (UINT id : {kZoomIn, kZoomOut, kRefit, kMap, kView})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(data ? SW_SHOW : SW_HIDE);
  // With cross sections as the source, stepping goes from section to section and the interval has
  // no effect.
  for (UINT id : {kInterval, kIntervalLabel})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(s.sectionSource != 1);
  // Elevations from a surface use no section points, so there is nothing to step through.
  for (UINT id : {kPrevPoint, kNextPoint})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!s.surfaceOn);
  // An interval of 0 would leave the station where it is, so the keys need a positive one unless
  // they step between cross sections.
  for (UINT id : {kPrevStation, kNextStation})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(s.sectionSource == 1 || m_calc.interval > 0.0);
  if (auto* side = static_cast<CEdit*>(GetDlgItem(kSide))) side->SetReadOnly(TRUE);
}

// With 0 the calculation's values are written to the fields; otherwise only the two offsets go
// into the settings. Field text is never parsed here, that is the work of OnFieldKillFocus.
void CAlignStakeDlg::DoDataExchange(int save) {
  if (!GetSafeHwnd()) return;
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  if (!unit) return;
  AlignStakeCalc& c = m_calc;
  // An undefined value is shown as an empty field, so the null value never appears as a number.
  const auto show = [&](UINT id, double v) { SetText(id, IsDefinedValue(v) ? unit->FormatDistance(v) : CString()); };
  if (!save) {
    show(kStation, c.station);
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kStationList))) {
      const auto& st = c.SectionStations();
      // Stations are compared with a tolerance because they are doubles: 100.0000004 matches an
      // entry of 100, 100.00001 does not. A station between sections leaves the list without a
      // selection.
      const auto at = std::find_if(st.begin(), st.end(), [&](double v) { return std::fabs(v - c.station) < 1e-6; });
      list->SetCurSel(at == st.end() ? -1 : static_cast<int>(at - st.begin()));
    }
    show(kSectionOffset, c.sectionOffset);
    show(kExtraOffset, c.extraOffset);
    show(kStakeOffset, c.stakeOffset);
    show(kVertOffset, c.vertOffset);
    show(kDesignElev, c.designElev);
    show(kInterval, c.interval);
    // An offset of exactly 0 reads as centre, although the calculation still holds a side of -1 or
    // 1.
    const int word = c.sectionOffset == 0.0 ? kCentre : (c.side > 0.0 ? kRight : kLeft);
    SetText(kSide, tw::stakeout::host::Text(word));
    return;
  }
  // Reading: each edited field has gone through the computation's editing rules as it lost the
  // focus; the extra and vertical offsets are the alignment's.
  c.Settings().extraOffset = c.extraOffset;
  c.Settings().vertOffset = c.vertOffset;
}

// Passes the typed value to the matching edit of the calculation, which works out the dependent
// values, then shows them all again. Text that does not read as a distance changes nothing, and
// the redisplay puts the last good value back.
void CAlignStakeDlg::OnFieldKillFocus(UINT id) {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  if (!unit || !GetSafeHwnd()) return;
  CString text;
  GetDlgItemText(id, text);
  const double v = unit->ReadDistance(text);
  AlignStakeCalc& c = m_calc;
  if (IsDefinedValue(v)) {
    switch (id) {
      case kStation: c.SetStation(v); break;
      case kSectionOffset: c.SetSectionOffset(v); break;
      case kStakeOffset: c.SetStakeOffset(v); break;
      case kExtraOffset: c.SetExtraOffset(v); break;
      case kVertOffset: c.SetVertOffset(v); break;
      case kDesignElev: c.SetDesignElev(v); break;
      case kInterval:
        // The program settings are saved only when the interval really changed, not each time the
        // field loses the focus.
        if (c.SetStationInterval(v)) {
          m_mgr.Settings().stationInterval = v;
          tw::stakeout::host::SaveSettings();
        }
        break;
      default: break;
    }
  }
  // Comes after the edit because a new interval can enable or disable the station keys.
  UpdateControlStates();
  DoDataExchange(0);
  UpdateGraphics(0);
}

void CAlignStakeDlg::OnStationSelChange() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(kStationList));
  const int sel = list ? list->GetCurSel() : -1;
  const auto& st = m_calc.SectionStations();
  // Covers a missing list and an empty selection, both -1, as well as an index beyond the stations
  // now held.
  if (sel < 0 || sel >= static_cast<int>(st.size())) return;
  m_calc.SetStation(st[static_cast<size_t>(sel)]);
  Recompute();
}

void CAlignStakeDlg::Recompute(int refit) {
  DoDataExchange(0);
  UpdateGraphics(refit);
}

void CAlignStakeDlg::OnPrevStation() {
  m_calc.PrevStation();
  Recompute();
}
void CAlignStakeDlg::OnNextStation() {
  m_calc.NextStation();
  Recompute();
}
void CAlignStakeDlg::OnPrevSectionPoint() {
  m_calc.PrevPoint();
  Recompute();
}
void CAlignStakeDlg::OnNextSectionPoint() {
  m_calc.NextPoint();
  Recompute();
}

// Checks the station setup, brings the points up to date, lets HandOff store and copy the result,
// and only then hides the screen and fills the navigation state. Up to a successful HandOff the
// screen stays open.
void CAlignStakeDlg::Stake(int slope) {
  if (m_mgr.Station().RequireStationSetup() != 1) return;
  if (slope) {
    // A slope stake starts at the section point itself.
    m_calc.stakeOffset = m_calc.sectionOffset;
    m_calc.ComputeStake();
  }
  AlignStakeHandOff out;
  if (!m_calc.HandOff(slope, &out)) {
    // No placeable stake point: nothing is handed over and the screen stays.
    DoDataExchange(0);
    tw::stakeout::host::ShowMessage(GetTitle(), tw::stakeout::host::Text(kNoStakePoint));
    return;
  }
  if (GetSafeHwnd()) HideModeless();
  ClearStakeGraphics();
  StakeNavState& nav = m_mgr.Bar().Nav();
  // Starts from an empty record, so no value of an earlier stake remains in a field not set below.
  nav.alignStake = AlignmentStake{};
  nav.alignStake.slopeStaking = slope;
  nav.alignStake.surfaceCutFill = m_calc.Settings().surfaceOn;
  nav.alignStake.stakeStation = out.station;
  // The offset-stake distance is the stake offset the alignment keeps (a magnitude: for a slope
  // stake the section offset), whichever side the stake is on; heights above the centre line are
  // taken against the centre-line elevation, never the hinge's.
  nav.alignStake.offsetStake = m_calc.Settings().stakeOffset;
  nav.alignStake.hingeElevation = m_calc.Settings().centreLineElev;
  nav.alignStake.crossSect = m_alignment ? m_alignment->GetCrossSectAt(out.station) : nullptr;
  nav.alignStake.sectionSurface = m_calc.section;
  if (slope) nav.hinge = out.hinge;
  // The offset passed here is signed, unlike offsetStake: on the left with section offset 4 and
  // extra offset 1, a point stake passes -5 and keeps 5, while a slope stake passes -4 and keeps
  // 4.
  m_mgr.ActivateStakeBar(1, &out.target, m_alignment, 0, 0, out.station, out.offset);
}

void CAlignStakeDlg::OnSettings() {
  ClearStakeGraphics();
  if (GetSafeHwnd()) HideModeless();
  m_mgr.AlignmentSettings(m_alignment, CString());
}

void CAlignStakeDlg::OnMapView() {
  if (GetSafeHwnd()) HideModeless();
  tw::stakeout::map::ShowMapFor(this);
}

void CAlignStakeDlg::Zoom(double factor) {
  if (!m_view || !m_view->GetKey()) return;
  // The camera belongs to the view's segment, so that segment has to be open while the zoom is
  // applied.
  HC_Open_Segment_By_Key(m_view->GetKey());
  HC_Zoom_Camera(factor);
  HC_Close_Segment();
  // From now on DrawSectionView keeps this scale and only moves the camera target, until
  // OnResetZoom clears the flag.
  m_zoomed = 1;
  m_view->Redraw();
}

void CAlignStakeDlg::OnResetZoom() {
  m_zoomed = 0;
  UpdateGraphics(1);
}

// Hides the screen instead of ending it, and takes its marks off the map first so that they do not
// stay behind.
void CAlignStakeDlg::OnCancel() {
  ClearStakeGraphics();
  if (GetSafeHwnd()) HideModeless();
  tw::stakeout::host::ReturnToMenu();
}

// Marker set 9 and line groups 83 and 84 are the ones UpdateGraphics draws into; a new set or
// group there has to be added here too.
void CAlignStakeDlg::ClearStakeGraphics() {
  for (int set : {0, 1, 2, 3, 9}) tw::stakeout::map::ClearWorkareaMarkers(set);
  for (int group : {1, 84, 83}) tw::stakeout::map::ClearConstructionLines(group);
  tw::stakeout::map::Update();
}

// Group 83 holds the line across the alignment at the station, group 84 the line from the centre
// to the stake. Both are cleared first, so without an alignment or a placeable point no old line
// remains.
void CAlignStakeDlg::UpdateGraphics(int refit) {
  DrawSectionView(refit);
  tw::stakeout::map::ClearConstructionLines(83);
  tw::stakeout::map::ClearConstructionLines(84);
  AlignStakeCalc& c = m_calc;
  if (m_alignment) {
    PNT a, b;
    crds_initPnt(&a);
    crds_initPnt(&b);
    const int count = c.section ? c.section->getCount() : 0;
    if (count > 0) {
      if (c.section->PointAtIndex(&a, 0, 0.0, 0) && c.section->PointAtIndex(&b, count - 1, 0.0, 0))
        tw::stakeout::map::DrawConstructionLine(a, b, 83);
    } else if (c.Settings().surfaceOn) {
      // Without a section the line spans the half width on both sides: a half width of 10 runs
      // from -10 to 10.
      if (m_alignment->getPntAtStationOffset(&a, c.station, -c.halfWidth, 0) &&
          m_alignment->getPntAtStationOffset(&b, c.station, c.halfWidth, 0))
        tw::stakeout::map::DrawConstructionLine(a, b, 83);
    }
    tw::stakeout::map::ClearWorkareaMarkers(9);
    PNT centre, stake;
    crds_initPnt(&centre);
    crds_initPnt(&stake);
    // The stake is drawn only when the centre point exists too, since the line in group 84 needs
    // both ends.
    if (m_alignment->getPntAtStationOffset(&centre, c.station, 0.0, 0)) {
      tw::stakeout::map::DrawWorkareaPoint(centre, 1443, 9);
      if (m_alignment->getPntAtStationOffset(&stake, c.station, c.SignedStakeOffset(), 0)) {
        tw::stakeout::map::DrawWorkareaPoint(stake, 1443, 9);
        tw::stakeout::map::DrawConstructionLine(centre, stake, 84);
      }
    }
  }
  tw::stakeout::map::Update();
}

// Draws the section with signed offsets across and elevations upwards, in four named segments
// inside the view's own. Each segment is flushed before it is filled, so a redraw replaces its
// contents instead of adding to them.
void CAlignStakeDlg::DrawSectionView(int refit) {
  AlignStakeCalc& c = m_calc;
  if (!c.HasSectionData() || !m_view || !m_view->GetKey()) return;
  const double kBig = 99999998.0, kSmall = -99999989.0;
  // The minimum starts above the maximum, so the first point replaces both. Limits still beyond
  // kBig or kSmall afterwards show that no point was read.
  double minO = 1e300, maxO = -1e300, minE = 1e300, maxE = -1e300;
  HC_Open_Segment_By_Key(m_view->GetKey());
  HC_Open_Segment("section");
  HC_Flush_Contents(".", "geometry");
  HC_Set_Color("markers=blue,lines=blue");
  HC_Set_Marker_Symbol("(*)");
  HC_Set_Marker_Size(1.0);
  const int count = c.section ? c.section->getCount() : 0;
  if (count > 0) {
    std::vector<HPoint> line;
    for (int i = 0; i < count; ++i) {
      double o = 0.0, e = 0.0;
      if (!c.section->getOffsetElevAt(i, &o, &e)) continue;
      line.push_back(HPoint{static_cast<float>(o), static_cast<float>(e), 0.0f});
      HC_Insert_Marker(o, e, 0.0);
      minO = std::min(minO, o), maxO = std::max(maxO, o), minE = std::min(minE, e), maxE = std::max(maxE, e);
    }
    if (line.size() > 1) HC_Insert_Polyline(static_cast<int>(line.size()), line.data());
  } else if (c.Settings().surfaceOn && m_alignment) {
    const std::string& name = c.Settings().surfaceName;
    std::vector<HPoint> line;
    // The surface is sampled every whole unit from the left edge: a half width of 10 gives 21
    // samples. The small tolerance keeps the last one when rounding in the sum carries it just
    // past the edge.
    for (double o = -c.halfWidth; o <= c.halfWidth + 1e-9; o += 1.0) {
      PNT p;
      crds_initPnt(&p);
      double z = 0.0;
      // A sample that cannot be placed or has no elevation is left out, and the polyline joins its
      // neighbours across the gap.
      if (!m_alignment->getPntAtStationOffset(&p, c.station, o, 0) || name.empty() ||
          !kvGetZ(name.c_str(), p.E, p.N, &z))
        continue;
      line.push_back(HPoint{static_cast<float>(o), static_cast<float>(z), 0.0f});
      minE = std::min(minE, z), maxE = std::max(maxE, z);
    }
    if (line.size() > 1) HC_Insert_Polyline(static_cast<int>(line.size()), line.data());
    minO = -c.halfWidth, maxO = c.halfWidth;
    // The minimum is still above the maximum only when no sample had an elevation.
    if (minE > maxE) minE = -2.0, maxE = 2.0;
  } else {
    minO = -c.halfWidth, maxO = c.halfWidth, minE = -2.0, maxE = 2.0;
  }
  HC_Close_Segment();
  // Extents made usable.
  if (minO > kBig) minO = maxO < kSmall ? -50.0 : -maxO;
  // If no section point could be read, the limits end up as offsets -50 to 50 and elevations -20
  // to -18.
  if (maxO < kSmall) maxO = minO + 100.0;
  if (minE > kBig) minE = -20.0;
  // A flat section at 100 gets 100 to 102, so the range used below is not zero.
  if (maxE == minE || maxE < kSmall) maxE = minE + 2.0;
  const double range = maxE - minE;
  HC_Open_Segment("cl");
  HC_Flush_Contents(".", "geometry");
  HC_Set_Color("line=black");
  // Drawn far beyond the section so that it still crosses the view after zooming out: elevations
  // 100 to 102 give a line from 60 to 142.
  HC_Insert_Line(0.0, minE - 20.0 * range, 0.0, 0.0, maxE + 20.0 * range, 0.0);
  HC_Close_Segment();
  HC_Open_Segment("current");
  HC_Flush_Contents(".", "geometry");
  if (!g_position.tried) {
    g_position.tried = 1;
    if (!tw::stakeout::map::LoadSymbolImage(kPositionImage, &g_position.pixels, &g_position.width, &g_position.height))
      g_position.pixels.clear();
  }
  const double here = c.side * c.sectionOffset;
  // With no base elevation, as with a profile, the position is drawn halfway up the view.
  const double hereZ = IsDefinedValue(c.baseElev) ? c.baseElev : (minE + maxE) / 2.0;
  if (!g_position.pixels.empty())
    HC_Insert_Image(here, hereZ, 0.0, "rgb", g_position.width, g_position.height, g_position.pixels.data());
  HC_Close_Segment();
  HC_Open_Segment("offset");
  HC_Flush_Contents(".", "geometry");
  // The red marker appears only when an offset is set that can part the stake from the section
  // point, and only at a defined elevation.
  if ((c.extraOffset != 0.0 || c.vertOffset != 0.0) && IsDefinedValue(c.designElev)) {
    HC_Set_Marker_Symbol("()");
    HC_Set_Marker_Size(3.0);
    HC_Set_Color("markers=red");
    HC_Insert_Marker(c.SignedStakeOffset(), c.designElev, 0.0);
  }
  HC_Close_Segment();
  // Closes the view's segment opened by key at the top; each open needs its close, also when a
  // branch is added.
  HC_Close_Segment();
  m_extents[0] = minO, m_extents[1] = maxO, m_extents[2] = minE, m_extents[3] = maxE;
  // A tenth of the range is added above and below: 100 to 102 is fitted as 99.8 to 102.2.
  const double margin = 0.1 * std::fabs(range);
  if (refit || !g_fittedOnce || !m_zoomed) {
    m_view->FitVolume(minO, maxO, minE - margin, maxE + margin, 0.05, 0);
    g_fittedOnce = 1;
  } else {
    // A zoomed view follows the section point from station to station without losing its scale.
    m_view->SetCameraTarget(here, hereZ);
  }
  m_view->Redraw();
}

void CAlignStakeDlg::OnPaint() {
  CRect rc;
  if (PaintAndLayout(rc)) Layout();
}

void CAlignStakeDlg::Layout() {
  CRect client;
  GetClientRect(&client);
  const int w = std::min(client.Width(), 400);
  const int y = client.bottom - 33;
  // In portrait a width of 240 gives a step of 69: three keys 68 wide at 1, 70 and 139, and the
  // right key at 208 with 31 left. In landscape a width of 320 gives four nearly equal keys, 80
  // apart.
  const int first = m_landscape ? w / 4 : (w - 32) / 3;
  const UINT row[3] = {kStakePoint, kSlopeStake, kSettings};
  for (int i = 0; i < 3; ++i)
    if (CWnd* b = GetDlgItem(row[i])) b->MoveWindow(1 + i * first, y, first - 1, 32);
  if (CButton* key = GetKey(1)) key->MoveWindow(1 + 3 * first, y, w - 3 * first - 2, 32);
  const int sections = m_calc.Settings().sectionSource == 1;
  // The list and the typed field take turns: with cross sections only their stations can be
  // chosen, otherwise any station can be typed.
  if (CWnd* list = GetDlgItem(kStationList)) list->ShowWindow(sections ? SW_SHOW : SW_HIDE);
  if (CWnd* field = GetDlgItem(kStation)) field->ShowWindow(sections ? SW_HIDE : SW_SHOW);
}

BOOL CAlignStakeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  // Handled before the control numbers are looked at, so a field that loses the focus is read
  // whichever field it is; OnFieldKillFocus ignores the value of one it has no case for.
  if (code == EN_KILLFOCUS) {
    OnFieldKillFocus(id);
    return TRUE;
  }
  if (id == kStationList && code == CBN_SELCHANGE) {
    OnStationSelChange();
    return TRUE;
  }
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kStakePoint: OnStakePoint(); return TRUE;
      case kSlopeStake: OnSlopeStake(); return TRUE;
      case kSettings: OnSettings(); return TRUE;
      case kMap: OnMapView(); return TRUE;
      case kPrevStation: OnPrevStation(); return TRUE;
      case kNextStation: OnNextStation(); return TRUE;
      case kPrevPoint: OnPrevSectionPoint(); return TRUE;
      case kNextPoint: OnNextSectionPoint(); return TRUE;
      case kZoomIn: OnZoomIn(); return TRUE;
      case kZoomOut: OnZoomOut(); return TRUE;
      case kRefit: OnResetZoom(); return TRUE;
      case 52: OnEndNavigation(); return TRUE;
      default: break;
    }
  }
  // Whatever was not handled above goes on to the base dialog.
  return CXGDialog::OnCommand(wParam, lParam);
}
