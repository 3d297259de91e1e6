/*
 * Guides the user to a stake-out target: it takes in positions and shots, has the navigation step
 * work out the differences, and shows them as rows, map sketch, caption and cross-section. The
 * Start methods fill m_nav and call SetupBar, which leaves navigation asleep until a half-second
 * timer runs GoLive. From then on positions pass through Step, which calls stake_navigate and
 * redraws from m_nav, the state the methods share. Storing records the stake in the program state
 * and then chooses what comes next. EndNavigation undoes the set-up and goes back to the screen
 * that fits the stake-out.
 */
#include "app/stakeout/StakeBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/shell/SurveyUtility.h"
#include "app/stakeout/HostCalls.h"
#include "app/stakeout/StakeDialogs.h"
#include "app/measure/InstrumentCalls.h"
#include "app/stakeout/InstrumentCalls.h"
#include "app/stakeout/JobCalls.h"
#include "app/stakeout/MapCalls.h"
#include "app/stakeout/StkManager.h"
#include "platform/framework/Controls.h"
#include "platform/graphics/db/HC.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/SlopeStake.h"
#include "tools/calc/TsCalc.h"

namespace instrument = tw::stakeout::instrument;

namespace {

bool Def(double v) { return IsDefinedValue(v); }

// The navigation step's view of the program, over the manager's seams.
class NavServices : public StakeNavServices {
 public:
  // Holds just a reference, so it must not outlive the manager; Step and ComputeCutFill each make
  // one on the stack for a single call.
  explicit NavServices(StkManager& m) : m_(m) {}
  bool OccupiedPnt(PNT* out) override { return m_.Station().OccupiedPnt(out); }
  bool ResolvePnt(const CString& name, PNT* out) override { return tw::stakeout::job::ResolvePnt(name, out); }
  bool SurfaceZ(double e, double n, double* z) override { return tw::stakeout::job::SurfaceZ(e, n, z); }
  int InstrumentType() override { return tw::stakeout::host::InstrumentType(); }
  bool MapFollow() override { return m_.Station().MapFollow(); }
  void CenterOn(const PNT& p) override { tw::stakeout::map::CenterOn(p); }
  void RotateMap(double azimuth, int label) override {
    // Label 0 turns the map without a caption. The refresh follows at once so that the turn is
    // seen.
    tw::stakeout::map::SetRotation(azimuth, label ? tw::stakeout::host::Text(label) : CString());
    tw::stakeout::map::Update();
  }

 private:
  StkManager& m_;
};

// Re-entry guards of the user-interface thread's commands.
struct Guard {
  // taken_ is settled before the flag is raised, so the first guard of a command wins and a nested
  // one answers false from Taken(). The nested guard's destructor then leaves the flag alone,
  // which keeps the outer call protected until it ends.
  explicit Guard(bool& flag) : flag_(flag), taken_(!flag) {
    if (taken_) flag_ = true;
  }
  ~Guard() {
    if (taken_) flag_ = false;
  }
  bool Taken() const { return taken_; }
  bool& flag_;
  bool taken_;
};
// One flag per command, so a running Zoom does not block EndNavigation, only a second Zoom. The
// flags are plain bools and rely on the commands staying on one thread.
bool g_ending = false, g_zooming = false, g_settings = false, g_storing = false;

PNT Cleared() {
  PNT p;
  crds_initPnt(&p);
  return p;
}

// The leading decimal integer of a name (0 when it does not start with one).
long long LeadingNumber(const wchar_t* text) { return std::wcstoll(text, nullptr, 10); }

}  // namespace

CStakeBar::CStakeBar(StkManager& manager) : m_mgr(manager) { crds_initPnt(&m_nextTarget); }

CStakeBar::~CStakeBar() = default;

// The type is read on each call, so a changed instrument takes effect at the next page fill or
// layout. The answer decides on page 0, the turn-to dialog and the store key.
bool CStakeBar::IsGnss() const {
  const int t = tw::stakeout::host::InstrumentType();
  return t == 4 || t == 16 || t == 32;
}

double CStakeBar::Tolerance() { return m_mgr.GetTolerance(0); }

// The numbers index the caption table in FillPages, and the list must not be empty, since
// FillPages takes its front. A GNSS point gives {1, 2}; a point relative to an alignment, with
// neither GNSS nor robotic tracking, gives {0, 1, 2, 3, 4}.
std::vector<int> CStakeBar::Pages() const {
  std::vector<int> pages;
  switch (m_nav.mode) {
    case StakeNavState::kPoint: {
      const bool robotic = m_mgr.Settings().roboticMode && instrument::HasTracking();
      if (!IsGnss() && !robotic) pages.push_back(0);
      pages.push_back(1);
      pages.push_back(2);
      if (m_nav.relativeToAlignment) pages.insert(pages.end(), {3, 4});
      break;
    }
    case StakeNavState::kAlignment: pages = {1, 3, 4}; break;
    default: pages = {5}; break;
  }
  return pages;
}

// --- starts -------------------------------------------------------------------------------------

void CStakeBar::StartPointStake(const PNT* target, AlignmentLQ* alignment, int returnToPoints, int returnToLine,
                                double station, double offset) {
  crds_initPnt(&m_nav.position);
  m_nav.target = target ? *target : Cleared();
  m_nav.designStation = station;
  m_nav.designOffset = offset;
  m_returnToPoints = returnToPoints;
  m_returnToLine = returnToLine;
  m_nav.alignment = alignment;
  m_nav.mode = StakeNavState::kPoint;
  m_nav.relativeToAlignment = 0;
  // The stake settings belong to an alignment: a plain point keeps none of the last one's (an
  // offset stake still belongs to its slope stake).
  if (!alignment && !m_offsetPending) m_nav.alignStake = AlignmentStake{};
  if (alignment) {
    m_nav.relativeToAlignment = 1;
    m_pointText.Empty();
    CSurveyUtility* unit = tw::stakeout::host::Unit();
    m_targetCaption.Format(
        L"%s%s %s %s",
        m_nav.alignStake.slopeStaking ? static_cast<const wchar_t*>(tw::stakeout::host::Text(24594)) : L"",
        unit ? static_cast<const wchar_t*>(unit->FormatDistance(station)) : L"",
        static_cast<const wchar_t*>(tw::stakeout::host::Text(stake_sideWord(offset))),
        unit ? static_cast<const wchar_t*>(unit->FormatDistance(std::fabs(offset))) : L"");
  } else {
    m_pointText = m_nav.target.name;
    // The same placeholder text stands in for an empty name and for an empty code.
    const CString none = tw::stakeout::host::Text(24596);
    const CString name = m_nav.target.name[0] ? CString(m_nav.target.name) : none;
    const CString code = m_nav.target.code[0] ? CString(m_nav.target.code) : none;
    m_targetCaption.Format(tw::stakeout::host::Text(24595), static_cast<const wchar_t*>(name),
                           static_cast<const wchar_t*>(code));
  }
  // A slope stake is worked along the alignment even when it was started as a point, so control
  // moves to StartAlignmentStake with section -1. That call clears the target again and sets both
  // return flags to 0.
  if (alignment && m_nav.alignStake.slopeStaking) {
    m_nav.slopeStaking = 1;
    StartAlignmentStake(alignment, -1, m_nav.relativeToAlignment);
    return;
  }
  m_nav.slopeStaking = 0;
  int cancelled = 0;
  if (!IsGnss()) {
    ComputeTurnTo();
    // ComputeTurnTo reports a cancelled dialog as live == -1. It is noted here and turned into 0
    // at once, because Step takes any value but 0 as live.
    cancelled = m_nav.live == -1;
    if (cancelled) m_nav.live = 0;
  }
  SetCaption();
  tw::stakeout::map::SetModelDisplayMode(0);
  SetupBar();
  // A cancel is carried out after SetupBar, because EndNavigation undoes what SetupBar switched
  // on. With a window it is posted as the back command, so this start returns first; without one
  // it runs directly.
  if (cancelled) {
    if (GetSafeHwnd()) PostMessage(WM_COMMAND, kBack, 0);
    else EndNavigation();
  }
}

void CStakeBar::StartAlignmentStake(AlignmentLQ* alignment, int sectionIndex, int relativeToAlignment) {
  m_nav.sectionIndex = sectionIndex;
  // The same flag is raised when the slopes change in the settings and when slope staking is
  // toggled.
  m_nav.slopeRestart = 1;
  // Only a start from the line dialog goes back there; one relative to an alignment goes back
  // to the alignment screen.
  m_returnToLine = relativeToAlignment ? 0 : 1;
  m_nav.alignment = alignment;
  m_nav.mode = StakeNavState::kAlignment;
  m_returnToPoints = 0;
  m_nav.slopeStaking = m_nav.alignStake.slopeStaking;
  m_nav.relativeToAlignment = relativeToAlignment;
  // A slope stake keeps the caption already built, such as the one StartPointStake made from
  // station and offset.
  if (!m_nav.slopeStaking) m_targetCaption = tw::stakeout::host::Text(24597);
  crds_initPnt(&m_nav.position);
  crds_initPnt(&m_nav.designOnAlignment);
  crds_initPnt(&m_nav.target);
  crds_initPnt(&m_nav.crossing[0]);
  DrawStakeLine();
  SetCaption();
  tw::stakeout::map::SetModelDisplayMode(0);
  SetupBar();
}

void CStakeBar::DrawStakeLine() {
  if (!m_nav.alignment) return;
  // Three nested segments are opened, the model, its work area and the stake line, and the loop
  // below closes exactly those three. The old contents are flushed first, so a new alignment
  // replaces the last one instead of being drawn over it.
  tw::jobdata::ModelDrawSeam& seam = *tw::jobdata::GetModelSeams().draw;
  seam.OpenSegmentByKey(theLXDoc().ModelKey());
  seam.OpenSubSegment("workarea");
  const long line = seam.OpenSubSegment("stakeline");
  seam.FlushContents(line, "everything");
  seam.SetColorByIndex("geometry", seam.ForegroundColour());
  m_nav.alignment->DrawElements();
  for (int i = 0; i < 3; ++i) seam.CloseSegment();
  seam.UpdateMap();
}

void CStakeBar::StartValueStake(double elevation) {
  m_nav.mode = StakeNavState::kElevation;
  m_nav.elevationValue = elevation;
  m_nav.alignment = nullptr;
  // A height stake has no alignment and no place to go to, so settings and return flags left by an
  // earlier stake-out are cleared. With both flags 0, EndNavigation ends at the menu.
  m_nav.alignStake = AlignmentStake{};
  m_returnToPoints = m_returnToLine = 0;
  crds_initPnt(&m_nav.position);
  crds_initPnt(&m_nav.target);
  SetupBar();
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  m_targetCaption = unit ? unit->FormatDistance(elevation) : CString();
  m_nav.relativeToAlignment = 0;
  SetCaption();
}

void CStakeBar::SetupBar() {
  StakeoutSettings& s = m_mgr.Settings();
  // The keys are made once, on the first set-up that has a window; later starts reuse them.
  if (GetSafeHwnd() && !m_buttonsMade) {
    struct B {
      CBtn* btn;
      UINT id;
      int icon;
      int text;
      int check;
    } buttons[] = {{&m_btnStore, kStore, 594, 24601, 0},       {&m_btnEnd, kEnd, 595, 24602, 0},
                   {&m_btnZoom, kZoom, 630, 24600, 0},         {&m_btnSection, kSection, 643, 24603, 1},
                   {&m_btnSettings, kSettings, 589, 24604, 0}, {&m_btnSlope, kSlope, 661, 24605, 1},
                   {&m_btnInfo, kInfo, 2741, 24606, 0}};
    for (const B& b : buttons)
      if (GetDlgItem(b.id))
        b.btn->Initialize(this, static_cast<int>(b.id), b.icon, tw::stakeout::host::Text(b.text), b.check);
    // Layout does not place the slope key, so it stays hidden after this.
    if (m_btnSlope.GetSafeHwnd()) m_btnSlope.ShowWindow(SW_HIDE);
    SetFocusCmd(&m_btnStore, kStore);
    SetEscapeCmd(kBack);
    m_buttonsMade = 1;
  }
  if (m_btnStore.GetSafeHwnd()) m_btnStore.SetWindowText(tw::stakeout::host::Text(24610));
  // The page must suit the new mode before rows are computed, because ComputeDeltas and
  // DrawStaking read m_nav.page.
  FillPages();
  // These two modes are undone in EndNavigation by RestoreMeasureMode and SetStakeMode(0).
  m_mgr.Station().SetMeasureMode(17);
  m_mgr.Station().SetStakeMode(1);
  if (m_btnSlope.GetSafeHwnd()) m_btnSlope.SetCheck(m_nav.slopeStaking ? 1 : 0);
  // An offset stake follows directly from its slope stake, so the key keeps its state then.
  if (m_btnSection.GetSafeHwnd() && !m_offsetPending) m_btnSection.SetCheck(0);
  // Reference modes the current stake-out cannot use fall back to north (kept in the settings).
  const int inst = tw::stakeout::host::InstrumentType();
  if (s.refMode == 6 && m_nav.mode != StakeNavState::kAlignment) s.refMode = 0;
  // For these two types only modes 0, 3, 4 and 7 stay; with type 32, mode 5 becomes 0. Since s is
  // a reference, the change is written into the manager's settings.
  if ((inst == 4 || inst == 32) && s.refMode != 0 && s.refMode != 3 && s.refMode != 4 && s.refMode != 7) s.refMode = 0;
  if (s.roboticMode && !IsGnss()) instrument::SetTracking(1);
  m_nav.ResetValues();
  m_layoutNeeded = 1;
  m_active = 1;
  // Positions that arrive during the set-up are dropped by Step until GoLive sets this to 1.
  m_nav.live = 0;
  m_firstZoom = 1;
  SetInitialized(1);
  if (GetSafeHwnd()) SetTimer(kTimer, 500);
  tw::stakeout::map::SetMessage(CString());
  // Map refreshes stay off while the bar is prepared; GoLive turns them on again.
  tw::stakeout::map::SetUpdates(0);
  DrawStaking(0);
  UpdateNavigation(kNullValue, kNullValue, kNullValue);
  RefreshControls();
  ComputeDeltas();
}

void CStakeBar::GoLive() {
  // The timer would fire every 500 ms, so it is stopped on its first tick. If the stake-out ended
  // in the meantime, m_active is 0 and nothing wakes up.
  if (GetSafeHwnd()) KillTimer(kTimer);
  if (!m_active) return;
  m_nav.live = 1;
  tw::stakeout::map::SetUpdates(1);
  tw::stakeout::map::Update();
}

void CStakeBar::FillPages() {
  const std::vector<int> pages = Pages();
  // The current page survives a new start if the mode still offers it. Page 0 on a GNSS point, for
  // instance, falls back to page 1. This is settled before the window test, so it holds without a
  // window too.
  if (std::find(pages.begin(), pages.end(), m_nav.page) == pages.end()) m_nav.page = pages.front();
  auto* list = GetSafeHwnd() ? static_cast<CComboBox*>(GetDlgItem(kPages)) : nullptr;
  if (!list) return;
  static const int texts[] = {24598, 24599, 24607, 24608, 24609, 24630};
  list->ResetContent();
  int select = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const int at = list->AddString(tw::stakeout::host::Text(texts[pages[i]]));
    // The item carries its page number, because the row in the list differs from it: with pages
    // {1, 2}, page 1 sits in row 0.
    list->SetItemData(at, static_cast<DWORD_PTR>(pages[i]));
    if (pages[i] == m_nav.page) select = at;
  }
  list->SetCurSel(select);
}

void CStakeBar::RefreshControls() {
  if (!GetSafeHwnd()) return;
  const bool posKnown = crds_xyDefined(&m_nav.position) != 0;
  // Zooming needs a position and something to frame, which a height stake does not have.
  if (m_btnZoom.GetSafeHwnd()) m_btnZoom.EnableWindow(posKnown && m_nav.mode != StakeNavState::kElevation);
  if (m_btnSection.GetSafeHwnd()) m_btnSection.EnableWindow(m_nav.alignment != nullptr);
  if (m_btnInfo.GetSafeHwnd()) m_btnInfo.EnableWindow(m_nav.mode != StakeNavState::kElevation);
  // Layout runs from OnPaint and only when this flag is set, so the keys are placed anew at the
  // next paint.
  m_layoutNeeded = 1;
  Invalidate();
}

// --- live inputs --------------------------------------------------------------------------------

void CStakeBar::UpdateNavigation(double northing, double easting, double elevation) {
  // On the user-interface thread the step runs at once. Other threads leave the position in a
  // one-place mailbox, because m_nav and the windows belong to the interface thread.
  if (tw::IsUiThread()) {
    Step(northing, easting, elevation);
    return;
  }
  {
    std::lock_guard<std::mutex> l(m_mailLock);
    // A position not yet collected is overwritten, so only the newest one is stepped. Three
    // arrivals before a delivery post one message and raise m_coalesced by 2.
    if (m_hasPosition) ++m_coalesced;
    m_mailPos[0] = northing, m_mailPos[1] = easting, m_mailPos[2] = elevation;
    m_hasPosition = true;
    if (m_mailPosted) return;
    m_mailPosted = true;
  }
  // Posted after the lock is released, so the receiving thread does not have to wait for it.
  if (GetSafeHwnd()) PostMessage(kMailMessage, 0, 0);
}

void CStakeBar::OnObservation(TSObservation obs) {
  if (tw::IsUiThread()) {
    m_nav.lastObs = obs;
    // The stake record carries the shot the staked position came from.
    if (TSC_STAT* state = tw::stakeout::host::State()) state->Stake.Obs = obs;
    // Page 0 is recomputed on a shot alone; the other pages wait for the next position.
    if (m_nav.page == 0 && m_nav.live) ComputeDeltas();
    return;
  }
  {
    std::lock_guard<std::mutex> l(m_mailLock);
    m_mailObs = obs;
    m_hasObservation = true;
    if (m_mailPosted) return;
    // Position and observation share this flag, so one message delivers both.
    m_mailPosted = true;
  }
  if (GetSafeHwnd()) PostMessage(kMailMessage, 0, 0);
}

int CStakeBar::MailPending() const {
  std::lock_guard<std::mutex> l(m_mailLock);
  return m_mailPosted ? 1 : 0;
}

void CStakeBar::DeliverMail() {
  bool pos = false, obs = false;
  double p[3];
  TSObservation o{};
  {
    // Both slots and the posted flag are taken and cleared under one lock. Mail that arrives
    // afterwards therefore finds the flag down and posts its own message.
    std::lock_guard<std::mutex> l(m_mailLock);
    pos = m_hasPosition, obs = m_hasObservation;
    std::copy(m_mailPos, m_mailPos + 3, p);
    o = m_mailObs;
    m_hasPosition = m_hasObservation = false;
    m_mailPosted = false;
  }
  // The shot goes first, so that lastObs and the stake record already hold it when the position is
  // stepped.
  if (obs) OnObservation(o);
  if (pos) Step(p[0], p[1], p[2]);
}

void CStakeBar::Step(double northing, double easting, double elevation) {
  // A paused or ended stake-out drops the position instead of queueing it. Methods that want a
  // redraw must therefore set live to 1 before they call Step.
  if (!m_nav.live || !m_active) return;
  NavServices sv(m_mgr);
  stake_navigate(m_nav, m_mgr.Settings(), sv, northing, easting, elevation);
  RefreshDisplay();
}

double CStakeBar::ComputeCutFill(PNT* position) {
  if (!position) return kNullValue;
  NavServices sv(m_mgr);
  return stake_cutFill(m_nav, sv, *position);
}

int CStakeBar::SlopeStakeStep(PNT* position, PNT* catchOut, int directionOnly) {
  if (!position || !catchOut) return 0;
  return stake_slopeStep(m_nav, m_mgr.Settings(), *position, catchOut, directionOnly);
}

int CStakeBar::SectionPointAtIndex(int index, PNT* out) {
  CrossSectSurfLQ* surface = m_nav.alignStake.sectionSurface;
  if (!surface || !out) return 0;
  return surface->PointAtIndex(out, index, 0.0, 1);
}

void CStakeBar::ClearStaking() {
  // Cleared first, so that no step brings the sketch back after it is removed.
  m_nav.live = 0;
  DrawStaking(1);
  tw::stakeout::map::SetRotation(0.0, CString());
}

void CStakeBar::RefreshDisplay() {
  // The rows come before the caption, because SetCaption writes m_rowsText into the same window
  // below the target's line.
  ComputeDeltas();
  SetCaption();
  DrawStaking(0);
  DrawSectionView();
  RefreshControls();
}

void CStakeBar::ShowSectionView(int on) {
  // The returned segment key doubles as the flag for an open section view; 0 means closed, and
  // DrawSectionView then returns at once.
  m_sectionView = tw::stakeout::map::ShowSectionView(on ? 1 : 0);
  if (m_sectionView) DrawSectionView();
}

void CStakeBar::DrawSectionView() {
  if (!m_sectionView) return;
  const StakeSectionView v = stake_sectionView(m_nav, m_mgr.Settings());
  if (!v.drawn) return;
  HC_Open_Segment_By_Key(m_sectionView);
  // The segment is emptied and built anew on each call. Inside it x is the offset from the centre
  // line, y the elevation, and z stays 0.
  HC_Flush_Contents(".", "geometry, subsegments");
  HC_Set_Color("markers=blue,lines=blue");
  HC_Set_Marker_Symbol("[*]");
  HC_Set_Marker_Size(3.0);
  m_nav.alignStake.sectionSurface->DrawSection(1.0);
  HC_Open_Segment("current");
  HC_Set_Marker_Symbol("(*)");
  HC_Set_Color("markers=black");
  HC_Set_Marker_Size(5.0);
  if (v.hasTarget) HC_Insert_Marker(v.targetOffset, v.targetElev, 0.0);
  HC_Close_Segment();
  if (v.hasPosition) {
    // The two dashed lines run from the hinge to the ends of the cut and the fill slope; without a
    // hinge elevation they have no start and are left out.
    if (Def(v.hingeElev)) {
      HC_Open_Segment("cutfill");
      HC_Set_Color("lines=black");
      HC_Set_Line_Pattern("- -");
      HC_Insert_Line(v.hingeOffset, v.hingeElev, 0.0, v.cutEnd[0], v.cutEnd[1], 0.0);
      HC_Insert_Line(v.hingeOffset, v.hingeElev, 0.0, v.fillEnd[0], v.fillEnd[1], 0.0);
      HC_Close_Segment();
    }
    HC_Open_Segment("position");
    HC_Set_Marker_Symbol(v.onTarget ? "(*)" : "()");
    HC_Set_Color("markers=red");
    HC_Insert_Marker(v.positionOffset, v.positionElev, 0.0);
    HC_Close_Segment();
  }
  // The centre line stands at offset 0, between the two elevations the view was given.
  HC_Open_Segment("cl");
  HC_Set_Color("lines=black");
  HC_Insert_Line(0.0, v.clLow, 0.0, 0.0, v.clHigh, 0.0);
  HC_Close_Segment();
  HC_Close_Segment();
  // The camera is fitted after the segments are closed, when the picture is complete; the fit also
  // redraws it.
  tw::stakeout::map::FitSectionView(v.minOffset, v.maxOffset, v.minElev, v.maxElev);
}

void CStakeBar::OnSettingsChanged(int ok) {
  // Live again before the step, which would otherwise refuse the position. A cancelled dialog
  // resumes as well, just without a step.
  m_nav.live = 1;
  if (ok) {
    const StakeoutSettings& s = m_mgr.Settings();
    // Compared with the values OpenSettings kept: a cut slope changed from 2.0 to 1.5 asks for a
    // slope restart, while a changed tolerance does not.
    if (s.cutSlope != m_savedCut || s.fillSlope != m_savedFill) m_nav.slopeRestart = 1;
    Step(m_nav.position.N, m_nav.position.E, m_nav.position.Z);
  }
  tw::stakeout::map::RedrawArrow();
  tw::stakeout::map::Update();
  DrawSectionView();
}

// --- commands -----------------------------------------------------------------------------------

void CStakeBar::EndNavigation() {
  Guard guard(g_ending);
  if (!guard.Taken()) return;
  // Refreshes are off while the sketch, the rotation and the section view are taken down, so the
  // map is redrawn once, by the Update further below.
  tw::stakeout::map::SetUpdates(0);
  ClearStaking();
  slopestk_done();
  if (m_sectionView) {
    tw::stakeout::map::ShowSectionView(0);
    m_sectionView = 0;
  }
  // m_offsetStarting means that NextTarget starts an offset stake right after this call, so the
  // host stays in stake mode and no earlier screen is brought back.
  if (!m_offsetStarting) tw::stakeout::host::SetStakeMode(0, *this);
  if (GetSafeHwnd()) KillTimer(kTimer);
  tw::stakeout::map::SetMessage(CString());
  tw::stakeout::map::SetUpdates(1);
  tw::stakeout::map::Update();
  m_mgr.Station().RestoreMeasureMode();
  m_mgr.Station().SetStakeMode(0);
  // From here Step drops positions and GoLive does nothing, even if a timer message is still
  // waiting.
  m_active = 0;
  if (!m_offsetStarting) {
    // The order decides where the user lands: the point choice for a plain point, then the line
    // dialog, then the slope stake's alignment for an offset stake, then the alignment of a
    // relative stake.
    if (!m_nav.relativeToAlignment && m_returnToPoints && m_nav.mode == StakeNavState::kPoint && !m_offsetPending) {
      m_mgr.StakePoint(nullptr);
    } else if (m_returnToLine) {
      m_mgr.StakeLine(0);
    } else if (m_offsetPending) {
      // Cleared before the alignment screen returns, because StartPointStake, SetupBar and
      // RecordStakeDetails take it to mean that an offset stake is running.
      m_offsetPending = 0;
      m_mgr.StakeAlignmentStation(m_savedAlignment, 0);
    } else if (m_nav.relativeToAlignment) {
      m_mgr.StakeAlignmentStation(m_nav.alignment, 0);
    } else {
      // Nothing to go back to (a height stake from the staking menu): the menu comes back
      // rather than a bare map.
      tw::stakeout::host::ReturnToMenu();
    }
  }
  // Valid for one ending only; the end of the offset stake itself must find its way back.
  m_offsetStarting = 0;
}

void CStakeBar::Zoom() {
  Guard guard(g_zooming);
  if (!guard.Taken() || !crds_xyDefined(&m_nav.position)) return;
  // Navigation pauses while the camera moves, so no step draws in between.
  m_nav.live = 0;
  const double tol = Tolerance();
  if (m_firstZoom) {
    tw::stakeout::map::SaveCamera();
    tw::stakeout::map::CenterOn(m_nav.target);
    tw::stakeout::map::RedrawArrow();
    m_firstZoom = 0;
  } else {
    PNT a = m_nav.position, b = m_nav.target;
    bool arrowOnly = false;
    if (m_nav.mode == StakeNavState::kAlignment) {
      // In alignment mode the goal is the design point on the line. Until that is known there is
      // nothing to frame, and just the arrow is redrawn.
      if (!crds_xyDefined(&m_nav.designOnAlignment)) arrowOnly = true;
      else b = m_nav.designOnAlignment;
    }
    if (arrowOnly) {
      tw::stakeout::map::RedrawArrow();
    } else {
      // Within the tolerance the two points nearly coincide and would give no usable frame, so a
      // short north-south span about the goal is used. With tolerance 0.05 and N = 100 it runs
      // from 99.95 to 100.05.
      if (!Def(m_nav.distance) || m_nav.distance <= tol) {
        a = b;
        a.N = b.N + tol;
        b.N = b.N - tol;
      }
      tw::stakeout::map::SaveCamera();
      tw::stakeout::map::ZoomTo(a, b);
    }
  }
  m_nav.live = 1;
  // The position has not changed; stepping it again redraws the sketch for the new camera.
  Step(m_nav.position.N, m_nav.position.E, m_nav.position.Z);
  // The camera moved: the scale bar is drawn anew with the picture.
  tw::stakeout::map::Update(1);
}

void CStakeBar::OpenSettings() {
  Guard guard(g_settings);
  if (!guard.Taken()) return;
  // Navigation sleeps while the settings are shown, and OnSettingsChanged wakes it. The two slopes
  // are kept so that it can tell whether they changed.
  m_nav.live = 0;
  m_savedCut = m_mgr.Settings().cutSlope;
  m_savedFill = m_mgr.Settings().fillSlope;
  tw::stakeout::host::ShowSettings(1);
}

void CStakeBar::SetPage(int page) {
  m_nav.page = page;
  // The row is found by its item data, not by the page number. A page missing from the list leaves
  // the selection as it is.
  if (auto* list = GetSafeHwnd() ? static_cast<CComboBox*>(GetDlgItem(kPages)) : nullptr)
    for (int i = 0; i < list->GetCount(); ++i)
      if (static_cast<int>(list->GetItemData(i)) == page && list->GetCurSel() != i) list->SetCurSel(i);
  ComputeDeltas();
}

void CStakeBar::ToggleSlopeStaking(int checked) {
  // A slope stake started relative to an alignment cannot be switched off here: the key is pressed
  // in again and the flag stays 1.
  if (m_nav.relativeToAlignment && m_nav.alignStake.slopeStaking) {
    if (m_btnSlope.GetSafeHwnd()) m_btnSlope.SetCheck(1);
    m_nav.slopeStaking = 1;
  } else {
    m_nav.slopeStaking = checked;
  }
  m_nav.slopeRestart = 1;
}

// --- storing ------------------------------------------------------------------------------------

void CStakeBar::StorePoint(PNT position) {
  // The position comes in by value, so the report, the dialog and the record all start from the
  // same one. An undefined position or a nested call stores nothing.
  Guard guard(g_storing);
  if (!guard.Taken() || !crds_xyDefined(&position)) return;
  m_nav.live = 0;
  tw::stakeout::map::SetUpdates(0);
  const int choice = ShowStakeReport(position);
  TSC_STAT* state = tw::stakeout::host::State();
  const TSObservation obs = state ? state->Stake.Obs : TSObservation{0, 0, 0, 0};
  PNT occ;
  crds_initPnt(&occ);
  m_mgr.Station().OccupiedPnt(&occ);
  // Choice 1 writes the stake without a job point, 0 goes through the store dialog, and 2 goes
  // back to navigating.
  if (choice == 1) {
    RecordStakeDetails(position, 1);
    tw::stakeout::host::WriteStake(&occ, nullptr, obs);
    // Live must be set before NextTarget. That call may end the navigation, which sets live to 0,
    // and setting it afterwards would wake a stake-out that is over.
    m_nav.live = 1;
    NextTarget();
  } else if (choice == 0) {
    MakeStakedPointName(&position);
    TSObservation o = obs;
    if (tw::stakeout::host::StorePointDialog(&position, 0x811, &o) == 1) {
      // The dialog gets position and observation by pointer, so the details are worked out again
      // from what it leaves in them, and this time they are written too.
      RecordStakeDetails(position, 1);
      tw::stakeout::host::WriteStake(&occ, &position, o);
      m_nav.live = 1;
      NextTarget();
    } else {
      m_nav.live = 1;
    }
  } else {
    m_nav.live = 1;
  }
  tw::stakeout::map::SetUpdates(1);
}

void CStakeBar::RecordStakeDetails(PNT staked, int write) {
  TSC_STAT* state = tw::stakeout::host::State();
  // Without a program state the results go into a static scratch record, so the code below needs
  // no null tests.
  static TSC_STAT scratch{};
  if (!state) state = &scratch;
  TSC_STAKE& k = state->Stake;
  // The shot was put there by OnObservation and must outlast the reset, since StorePoint writes it
  // with the stake.
  const TSObservation keptObs = k.Obs;
  k = TSC_STAKE{};
  k.Obs = keptObs;
  crds_initPnt(&k.DesignPoint);
  k.StakedPoint = staked;
  // Values that a kind does not fill must read as undefined, because 0 would pass for a measured
  // result.
  k.Station = k.StakedElevation = k.StationDiff = k.DesignElevation = k.OffsetDiff = kNullValue;
  k.DistToHinge = k.HeightAboveHinge = k.DistToCentreline = k.HeightAboveCentre = kNullValue;
  k.DesignSlopeRatio = k.MeasuredSlopeRatio = kNullValue;
  const StakeoutSettings& s = m_mgr.Settings();
  AlignmentLQ* a = m_nav.alignment;
  // Offsets within 0.001 count as on the line: 0.0004 gives 0, 2.5 gives 1 and -2.5 gives 2.
  auto sideOf = [](double o) { return std::fabs(o) < 0.001 ? 0 : (o > 0.0 ? 1 : 2); };
  if (m_nav.mode == StakeNavState::kAlignment) {
    if (m_nav.slopeStaking && a) {
      k.Kind = 2014;
      double st = 0, off = 0;
      a->getStationOffset(&st, &off, &staked, 0);
      // The design station is the one in the stake settings, unless a cross-section is set, in
      // which case it is that of the current target.
      double design = m_nav.alignStake.stakeStation;
      if (m_nav.alignStake.crossSect) design = m_nav.designStation;
      k.DesignPoint = m_nav.target;
      k.Station = design;
      k.Side = off > 0.0 ? 1 : 2;
      k.StakedElevation = staked.Z;
      k.DesignElevation = m_nav.target.Z;
      // Measured minus design: 120.30 against 120.00 gives 0.30. An undefined design station
      // leaves the difference undefined.
      k.StationDiff = Def(design) ? st - design : kNullValue;
      k.DistToHinge = dist(&staked, &m_nav.hinge);
      k.HeightAboveHinge = Def(staked.Z) && Def(m_nav.hinge.Z) ? staked.Z - m_nav.hinge.Z : kNullValue;
      k.DistToCentreline = std::fabs(off);
      k.HeightAboveCentre = Def(staked.Z) && Def(m_nav.alignStake.hingeElevation)
                                ? staked.Z - m_nav.alignStake.hingeElevation
                                : kNullValue;
      // The slope calculation knows whether cut or fill applied, so it is asked here, before
      // EndNavigation calls slopestk_done. The fill slope loses its sign, as the record holds
      // plain ratios.
      const int cut = slopestk_getUsingCutSlope();
      k.FillFlag = cut ? 0 : 1;
      k.DesignSlopeRatio = cut ? s.cutSlope : std::fabs(s.fillSlope);
      // Distance over height, without sign: 6.0 from the hinge and 3.0 below it give 2.0. A height
      // of exactly 0 gives no ratio, which avoids the division.
      k.MeasuredSlopeRatio = Def(k.HeightAboveHinge) && k.HeightAboveHinge != 0.0
                                 ? std::fabs(k.DistToHinge / k.HeightAboveHinge)
                                 : kNullValue;
      // A value above 0 here is what makes NextTarget offer an offset stake.
      k.Offset = m_nav.alignStake.offsetStake;
    } else {
      k.Kind = 2012;
    }
  } else if (m_nav.mode == StakeNavState::kElevation) {
    k.Kind = 2011;
    k.DesignPoint = m_nav.target;
    // The cut or fill is staked minus design, so the design height is worked back from it: 101.25
    // with 0.25 gives 101.00. Without both values the entered height is used.
    k.DesignPoint.Z = Def(staked.Z) && Def(m_nav.cutFill) ? staked.Z - m_nav.cutFill : m_nav.elevationValue;
    CString code = tw::stakeout::host::Text(15071) + m_targetCaption;
    // The copy may fill all 65 characters without a terminator, so the next line sets one.
    std::wcsncpy(k.DesignPoint.code, code, 65);
    k.DesignPoint.code[65] = 0;
  } else {
    k.DesignPoint = m_nav.target;
    if (m_nav.relativeToAlignment && a) {
      k.Kind = 2013;
      double st = 0, off = 0;
      a->getStationOffset(&st, &off, &staked, 0);
      k.Station = std::fabs(m_nav.designStation);
      k.StationDiff = st - m_nav.designStation;
      k.Side = sideOf(off);
      // Offsets are kept without sign, the side being held separately. A measured -4.10 against a
      // design of -4.00 gives 4.10 and a difference of 0.10, from which the report gets 4.00 back.
      k.Offset = std::fabs(off);
      k.OffsetDiff = k.Offset - std::fabs(m_nav.designOffset);
    } else if (m_offsetPending && m_savedAlignment) {
      // StartPointStake built the caption from the target's name; the text kept by NextTarget puts
      // back the one that names the slope stake.
      m_targetCaption = m_nextTargetText;
      k.Kind = 2014;
      double st = 0, off = 0;
      m_savedAlignment->getStationOffset(&st, &off, &staked, 0);
      k.StakedElevation = staked.Z;
      k.DistToHinge = dist(&staked, &m_nav.hinge);
      k.DistToCentreline = std::fabs(off);
      k.Side = off > 0.0 ? 1 : 2;
    } else {
      k.Kind = 2011;
    }
  }
  if (k.Kind == 2011 || k.Kind == 2013) {
    k.StakedElevation = staked.Z;
    k.DesignElevation = k.DesignPoint.Z;
  }
  // Kind 2012, an alignment without slope staking, has no details to write. The report passes
  // write = 0 and just fills the record.
  if (write && k.Kind != 2012) tw::stakeout::host::WriteOffsetDetails(k.Kind);
}

int CStakeBar::ShowStakeReport(PNT staked) {
  // The record is filled first and the text is then read from it, so the report shows what would
  // be stored.
  RecordStakeDetails(staked, 0);
  TSC_STAT* state = tw::stakeout::host::State();
  static TSC_STAT scratch{};
  const TSC_STAKE& k = (state ? state : &scratch)->Stake;
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  auto fmt = [&](double v) { return unit ? unit->FormatDistance(v) : CString(); };
  auto diff = [](double a, double b) { return Def(a) && Def(b) ? a - b : kNullValue; };
  CString text;
  auto line = [&](const CString& s) { text += s + L"\r\n"; };
  auto with = [&](int id, const CString& value) { line(tw::stakeout::host::Text(id) + value); };
  int title = 24780;
  switch (k.Kind) {
    case 2011: {
      CString head;
      head.Format(tw::stakeout::host::Text(24781), k.DesignPoint.name, k.DesignPoint.code);
      line(head);
      // Design minus staked, so a positive value means the staked point is too low: 101.00 against
      // 100.80 shows 0.20.
      with(24782, fmt(diff(k.DesignPoint.Z, staked.Z)));
      line(tw::stakeout::host::Text(24783));
      with(24784, fmt(k.DesignPoint.Z));
      with(24785, fmt(staked.Z));
      if (crds_xyDefined(&k.DesignPoint)) {
        with(24786, fmt(k.DesignPoint.N - staked.N));
        with(24787, fmt(k.DesignPoint.E - staked.E));
      }
      break;
    }
    case 2012: {
      title = 24788;
      with(24789, fmt(m_nav.deltaAlong));
      with(24790, fmt(Def(m_nav.deltaAcross) ? std::fabs(m_nav.deltaAcross) : kNullValue));
      // The sign is turned because cutFill is staked minus design, while the point report above
      // shows design minus staked.
      with(24782, fmt(Def(m_nav.cutFill) ? -m_nav.cutFill : kNullValue));
      break;
    }
    case 2013: {
      title = 24695;
      line(tw::stakeout::host::Text(24684));
      with(24680, fmt(k.Station));
      // The record holds the design station and the difference; their sum is the measured station
      // again.
      with(24682, fmt(k.Station + k.StationDiff));
      line(tw::stakeout::host::Text(24701));
      with(24680, fmt(k.Offset - k.OffsetDiff));
      with(24682, fmt(k.Offset));
      with(24709, tw::stakeout::host::Text(k.Side == 0 ? 24706 : k.Side == 1 ? 24686 : 24688));
      const double dz = diff(k.DesignElevation, staked.Z);
      // The sign selects the word and the number is shown without it: a staked point above the
      // design gives a negative dz and text 24711.
      with(Def(dz) && dz < 0.0 ? 24711 : 24712, fmt(Def(dz) ? std::fabs(dz) : kNullValue));
      break;
    }
    case 2014: {
      title = 24676;
      const CString word = tw::stakeout::host::Text(k.FillFlag ? 24652 : 24637);
      line(word + tw::stakeout::host::Text(24679));
      CString r;
      r.Format(L"%.4f", k.DesignSlopeRatio);
      with(24680, r);
      r.Format(L"%.4f", k.MeasuredSlopeRatio);
      with(24682, r);
      line(tw::stakeout::host::Text(24684));
      with(24680, fmt(k.Station));
      with(24682, fmt(diff(k.Station + k.StationDiff, 0.0)));
      line(tw::stakeout::host::Text(24689));
      with(24690, fmt(k.DistToHinge));
      line(L"  " + word + L"        " + fmt(Def(k.HeightAboveHinge) ? std::fabs(k.HeightAboveHinge) : kNullValue));
      line(tw::stakeout::host::Text(24692));
      with(24690, fmt(k.DistToCentreline));
      line(L"  " + word + L"        " + fmt(Def(k.HeightAboveCentre) ? std::fabs(k.HeightAboveCentre) : kNullValue));
      break;
    }
    default: break;
  }
  const int end = tw::stakeout::host::ShowText(tw::stakeout::host::Text(title), text, 1);
  // The answer is turned into StorePoint's choices: 1 becomes 0, 2624 becomes 1, and whatever else
  // ends the report becomes 2.
  if (end == 1) return 0;
  if (end == 2624) return 1;
  return 2;
}

void CStakeBar::MakeStakedPointName(PNT* inOut) {
  const PNT position = *inOut;
  // Only the coordinates are carried over; everything else in the point is reset, so nothing of
  // the position's old name or code is stored.
  crds_initPnt(inOut);
  inOut->E = position.E, inOut->N = position.N, inOut->Z = position.Z;
  const CString add = m_mgr.Settings().addToId;
  CString name;
  if (m_nav.target.owner && !add.IsEmpty()) {
    // Target 105 with an addition of 1000 is named 1105. Only leading digits count, so 12B with
    // 100 gives 112, and a name that starts with a letter counts as 0.
    const long long a = LeadingNumber(m_nav.target.name), b = LeadingNumber(add);
    long long sum = 0;
    // A sum that does not fit the name's number takes the next point name instead.
    if (!__builtin_add_overflow(a, b, &sum) && sum >= -2147483647LL - 1 && sum <= 2147483647LL)
      name.Format(L"%lld", sum);
  }
  // Reached without a target owner, without an addition, or when the sum lies outside the 32-bit
  // range.
  if (name.IsEmpty()) name = m_mgr.Station().NextPointId();
  std::wcsncpy(inOut->name, name, 32);
  inOut->name[32] = 0;
  const CString code = tw::stakeout::host::CurrentCode();
  std::wcsncpy(inOut->code, code, 65);
  inOut->code[65] = 0;
}

void CStakeBar::NextTarget() {
  TSC_STAT* state = tw::stakeout::host::State();
  if (m_nav.mode == StakeNavState::kAlignment && m_nav.slopeStaking && state && state->Stake.Offset > 0.0 &&
      m_nav.alignment) {
    if (tw::stakeout::host::AskYesNo(tw::stakeout::host::Text(24672), tw::stakeout::host::Text(24673)) == 1) {
      const TSC_STAKE& k = state->Stake;
      m_nextTargetText = tw::stakeout::host::Text(24674) + m_targetCaption;
      // The offset is laid outwards from the staked point: 12.0 from the centre line and an offset
      // of 1.5 give 13.5, or -13.5 on side 2. The new target takes the staked elevation.
      double off = k.Offset + k.DistToCentreline;
      if (k.Side == 2) off = -off;
      crds_initPnt(&m_nextTarget);
      m_nav.alignment->getPntAtStationOffset(&m_nextTarget, k.Station, off, 0);
      m_nextTarget.Z = k.StakedElevation;
      const CString name = tw::stakeout::host::Text(24675);
      std::wcsncpy(m_nextTarget.name, name, 32);
      m_nextTarget.name[32] = 0;
      // Pending lasts for the whole offset stake and keeps the slope settings alive in
      // StartPointStake; starting covers just the EndNavigation call below.
      m_offsetPending = 1;
      m_offsetStarting = 1;
      EndNavigation();
      // Kept now, because StartPointStake with a null alignment clears m_nav.alignment, and the
      // way back as well as the stake record need it.
      m_savedAlignment = m_nav.alignment;
      const PNT next = m_nextTarget;
      StartPointStake(&next, nullptr, 0, 0, 0.0, 0.0);
      return;
    }
  }
  // A point from the job leaves the list of points still to stake, by its record when the list
  // order is in use and by its name in either case.
  if (m_returnToPoints) {
    if (m_mgr.ListOrder()) tw::stakeout::job::MarkStaked(m_nav.target);
    tw::stakeout::job::MarkPointStaked(m_nav.target.name);
  }
  // A stake-out with none of these flags, such as a height stake, goes on with the same target for
  // the next shot.
  if (m_nav.relativeToAlignment || m_offsetPending || m_returnToPoints) EndNavigation();
}

// --- display ------------------------------------------------------------------------------------

StakeRows CStakeBar::ComputeDeltas() {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  if (!unit) return StakeRows{};
  const StakeRows rows =
      stake_rows(m_nav, m_mgr.Settings(), *unit, Tolerance(), instrument::HorizontalAngleTolerance());
  StakeStationSeam& station = m_mgr.Station();
  station.ShowStakeValues(rows.caption, rows.value, rows.colour);
  // With an observation bar the station shows the rows; without one they are added below the
  // caption in this bar.
  if (!station.HasObservationBar()) {
    // One line a row: its caption and value, and a mark on a value within the tolerance.
    m_rowsText.Empty();
    for (int i = 0; i < 3; ++i) {
      // A row with neither caption nor value takes up no line.
      if (rows.caption[i].IsEmpty() && rows.value[i].IsEmpty()) continue;
      m_rowsText += L"\r\n" + rows.caption[i] + L"  " + rows.value[i];
      if (rows.colour[i] == StakeRows::kGreen) m_rowsText += L"  \u2714";
    }
    ShowCaption();
  }
  return rows;
}

void CStakeBar::SetCaption() {
  m_caption = tw::stakeout::host::Text(24612) + m_targetCaption;
  AlignmentLQ* a = m_nav.alignment;
  if (m_nav.slopeStaking && a && crds_xyDefined(&m_nav.position) && crds_xyDefined(&m_nav.target) &&
      (m_nav.mode == StakeNavState::kAlignment || m_nav.relativeToAlignment)) {
    double s = 0, o = 0;
    // In a slope stake the target moves with the calculation, so its station and offset are worked
    // out anew and kept as the design values. If that fails, the plain caption stays.
    if (a->getStationOffset(&s, &o, &m_nav.target, 0)) {
      m_nav.designStation = s;
      m_nav.designOffset = o;
      CSurveyUtility* unit = tw::stakeout::host::Unit();
      m_caption.Format(L"Stk: CP %s %s %.3f", unit ? static_cast<const wchar_t*>(unit->FormatDistance(s)) : L"",
                       static_cast<const wchar_t*>(tw::stakeout::host::Text(stake_sideWord(o))), std::fabs(o));
    }
  }
  ShowCaption();
}

void CStakeBar::ShowCaption() {
  if (GetSafeHwnd())
    if (CWnd* c = GetDlgItem(kCaption)) {
      c->SetWindowText(m_caption + m_rowsText);
      c->Invalidate();
    }
}

void CStakeBar::DrawStaking(int clearOnly) {
  if (clearOnly) {
    tw::stakeout::map::ClearSketch();
    m_sketch = 0;
    return;
  }
  // The sketch is begun afresh, so old marks vanish without a separate clear. Without a map the
  // key is 0 and the drawing calls do nothing, but the sounds still play.
  m_sketch = tw::stakeout::map::BeginSketch();
  const double tol = Tolerance();
  const StakeoutSettings& s = m_mgr.Settings();
  if (Def(m_nav.distance) && m_nav.distance <= tol) {
    m_nav.onTarget = 1;
    // Each sound plays once, on entering or leaving the tolerance, since m_lastSound remembers the
    // last one. An undefined distance counts as outside.
    if (m_lastSound != 5) {
      tw::stakeout::host::PlaySound(5);
      m_lastSound = 5;
    }
  } else if (m_lastSound != 6) {
    tw::stakeout::host::PlaySound(6);
    m_lastSound = 6;
  }
  if (s.refMode == 4 && crds_xyDefined(&m_nav.refPoint))
    tw::stakeout::map::SketchMarker(m_sketch, m_nav.refPoint, 1, "(*)", 4, 0, 0);
  if (s.refMode == 7 && m_nav.mode == StakeNavState::kPoint) {
    PNT a, b;
    crds_initPnt(&a);
    crds_initPnt(&b);
    // The reference line is drawn only if both of its names are found in the job.
    if (tw::stakeout::job::ResolvePnt(s.refLine1, &a) && tw::stakeout::job::ResolvePnt(s.refLine2, &b))
      tw::stakeout::map::SketchLine(m_sketch, a, b, 1, "----", 2, 1);
  }
  const bool pos = crds_xyDefined(&m_nav.position) != 0;
  if (tol > 0.0 && m_nav.mode == StakeNavState::kAlignment) {
    if (crds_xyDefined(&m_nav.designOnAlignment)) {
      if (pos) tw::stakeout::map::SketchLine(m_sketch, m_nav.position, m_nav.designOnAlignment, 5, "...", 1, 0);
      tw::stakeout::map::SketchMarker(m_sketch, m_nav.designOnAlignment, 1, "(*)", 4, 1, 2);
    }
    // The crossings belong to page 1; one or two lines are drawn, depending on how many were
    // found.
    if (m_nav.page == 1 && m_nav.crossingCount > 0 && pos) {
      tw::stakeout::map::SketchLine(m_sketch, m_nav.position, m_nav.crossing[0], 1, "...", 1, 1);
      if (m_nav.crossingCount > 1)
        tw::stakeout::map::SketchLine(m_sketch, m_nav.position, m_nav.crossing[1], 1, "...", 1, 1);
    }
  } else if (tol > 0.0 && crds_xyDefined(&m_nav.target)) {
    tw::stakeout::map::SketchMarker(m_sketch, m_nav.target, 1, "(*)", 4, 1, 2);
    // Near the target the guiding line would clutter the circle, so it is drawn beyond ten
    // tolerances only: with 0.05, from more than 0.5 away.
    if (pos && Def(m_nav.distance) && m_nav.distance > 10.0 * tol)
      tw::stakeout::map::SketchLine(m_sketch, m_nav.position, m_nav.target, 5, "...", 1, 0);
    // The circle has the tolerance as its radius and is filled once the target is reached.
    tw::stakeout::map::SketchCircle(m_sketch, m_nav.target, tol, 5, "----", 1, m_nav.onTarget, 3);
  }
  m_firstZoom = 0;
}

void CStakeBar::ComputeTurnTo() {
  StakeStationSeam& station = m_mgr.Station();
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  const int kind = tw::measure::instrument::IsReflectorlessMode() ? 2 : 1;
  // The target kind is set before its height is read, so that both belong to the same way of
  // measuring.
  tw::measure::instrument::SetTargetKind(kind);
  auto toJob = [&](double metres) { return unit ? unit->ConvertLength(metres, 1, 0) : metres; };
  // Both heights come in metres and are converted to the job's unit, as the coordinates they are
  // combined with are in it.
  const double ht = toJob(instrument::TargetHeight(kind)), hi = toJob(instrument::TargetHeight(4));
  PNT occ;
  crds_initPnt(&occ);
  station.OccupiedPnt(&occ);
  const int south = unit && unit->m_nDirectionFormat == 1;
  m_nav.turnTo =
      stake_turnTo(occ, station.BacksightReading(), station.BacksightAzimuth(), hi, ht, m_nav.target, south ? 1 : 0);
  // Robotic tracking needs no turn-to dialog; the values computed above remain for the information
  // text.
  if (m_mgr.Settings().roboticMode && instrument::HasTracking()) return;
  TSObservation obs = m_nav.turnTo;
  int turned = 0;
  int result = 2;
  // When runInfoDialog is set, it takes the place of the window and must fill obs and turned the
  // way the dialog does.
  if (runInfoDialog) {
    result = runInfoDialog(m_targetCaption, obs, turned);
  } else {
    CStakeInfoDlg dlg(m_mgr, GetSafeHwnd() ? this : nullptr);
    dlg.SetCaption(m_targetCaption);
    dlg.m_obs = obs;
    result = dlg.DoModal();
    obs = dlg.m_obs;
    turned = dlg.m_bTurn;
  }
  if (result == IDOK) {
    m_nav.turnTo = obs;
    // Once the instrument has been turned, page 0 has done its work and the display moves on to
    // page 1.
    if (turned && m_nav.page == 0) m_nav.page = 1;
  } else {
    m_nav.live = -1;  // the caller ends navigation once the bar is set up
  }
}

CString CStakeBar::InfoText() {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  auto fmt = [&](double v) { return unit ? unit->FormatDistance(v) : CString(); };
  CString text;
  auto line = [&](const CString& s) { text += s + L"\r\r\n"; };
  AlignmentLQ* a = m_nav.alignment;
  if (m_nav.relativeToAlignment) {
    line(tw::stakeout::host::Text(24636) + m_targetCaption);
    if (crds_xyDefined(&m_nav.position) && crds_xyDefined(&m_nav.target)) {
      const AlignmentPlace place = stake_placeOnAlignment(a, m_nav.position);
      const double s = place.station, o = place.offset;
      if (place.kind != AlignmentPlace::kOn) {
        // Before the start or past the end: how far, and no station of the road.
        const CString beyond = unit ? stake_beyondText(place, *unit, false) : CString();
        line(beyond.IsEmpty() ? tw::stakeout::host::Text(24638) : beyond);
      } else {
        CString at;
        at.Format(tw::stakeout::host::Text(24642), static_cast<const wchar_t*>(fmt(s)),
                  static_cast<const wchar_t*>(tw::stakeout::host::Text(stake_sideWord(o))),
                  static_cast<const wchar_t*>(fmt(std::fabs(o))));
        line(at);
        // Positive when the design station lies further on: a design of 120.0 seen from 118.5
        // gives 1.5 and text 24645.
        const double ds = m_nav.designStation - s;
        if (std::fabs(ds) < 0.001) line(tw::stakeout::host::Text(24643) + tw::stakeout::host::Text(24644));
        else
          line(tw::stakeout::host::Text(24643) + tw::stakeout::host::Text(ds > 0 ? 24645 : 24646) + fmt(std::fabs(ds)));
        if (o != 0.0) {
          // Mirrored for negative design offsets, so that positive means further out on both
          // sides: a design of 5.0 at 4.2 and one of -5.0 at -4.2 both give 0.8. With a design
          // offset of 0.05 or less, text 24649 is used whatever the sign.
          const double dof = m_nav.designOffset < 0 ? o - m_nav.designOffset : m_nav.designOffset - o;
          if (std::fabs(dof) < 0.001) line(L"        " + tw::stakeout::host::Text(24647));
          else
            line(L"        " +
                 tw::stakeout::host::Text(dof > 0 && std::fabs(m_nav.designOffset) > 0.05 ? 24648 : 24649) +
                 fmt(std::fabs(dof)));
        }
      }
    }
    line(CString());
  }
  if (!m_nav.slopeStaking) {
    line(tw::stakeout::host::Text(24650));
    if (m_nav.target.name[0]) {
      line(tw::stakeout::host::Text(24651) + m_nav.target.name);
      line(tw::stakeout::host::Text(24653) + m_nav.target.code);
    }
    if (unit) {
      // The unit object holds the point between calls, so it must be loaded before the labels and
      // values of the three axes are read.
      unit->SetCoordinatesFromPnt(&m_nav.target);
      for (int axis = 0; axis < 3; ++axis)
        line(L"  " + unit->GetCoordinateLabel(axis, 1) + L" " + unit->FormatCoordinate(axis));
    }
    line(CString());
  }
  // Angles and distance help only where an instrument is turned to a fixed target, so GNSS and an
  // alignment stake relative to a line leave them out.
  if (!IsGnss() && !(m_nav.relativeToAlignment && m_nav.mode == StakeNavState::kAlignment)) {
    line(tw::stakeout::host::Text(24662));
    line(tw::stakeout::host::Text(24663) + (unit ? unit->FormatAngle(m_nav.turnTo.HorizAngle) : CString()));
    // Without a target height there is no zenith angle to give, and a text says so.
    line(Def(m_nav.target.Z)
             ? tw::stakeout::host::Text(24665) + (unit ? unit->FormatAngle(m_nav.turnTo.Zenith) : CString())
             : tw::stakeout::host::Text(24661));
    line(tw::stakeout::host::Text(24667) + fmt(m_nav.turnTo.SlopeDist));
    line(tw::stakeout::host::Text(24669) + fmt(Def(m_nav.turnTo.SlopeDist) ? hdist(&m_nav.turnTo) : kNullValue));
  }
  return text;
}

void CStakeBar::OnInfo() { tw::stakeout::host::ShowText(tw::stakeout::host::Text(24606), InfoText(), 0); }

// --- window -------------------------------------------------------------------------------------

BOOL CStakeBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  switch (id) {
    case kStore: StorePoint(m_nav.position); return TRUE;
    case kEnd:
    case kBack: EndNavigation(); return TRUE;
    case kZoom: Zoom(); return TRUE;
    case kSettings: OpenSettings(); return TRUE;
    case kInfo: OnInfo(); return TRUE;
    case kSlope: ToggleSlopeStaking(m_btnSlope.GetSafeHwnd() ? m_btnSlope.GetCheck() : 0); return TRUE;
    case kSection: ShowSectionView(m_btnSection.GetSafeHwnd() ? m_btnSection.GetCheck() : 0); return TRUE;
    case kPages:
      // Only a changed selection matters; the list's other notifications end here without reaching
      // the base class.
      if (code == CBN_SELCHANGE) {
        auto* list = static_cast<CComboBox*>(GetDlgItem(kPages));
        const int sel = list ? list->GetCurSel() : -1;
        if (sel >= 0) SetPage(static_cast<int>(list->GetItemData(sel)));
      }
      return TRUE;
    default: return CXGToolbar::OnCommand(wParam, lParam);
  }
}

void CStakeBar::OnTimer(UINT_PTR id) {
  if (id == kTimer) {
    GoLive();
    return;
  }
  CXGToolbar::OnTimer(id);
}

LRESULT CStakeBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message carries no data. It just tells this thread to empty the mailbox filled by the
  // others.
  if (message == kMailMessage) {
    DeliverMail();
    return 0;
  }
  return CXGToolbar::WindowProc(message, wParam, lParam);
}

BOOL CStakeBar::DestroyWindow() {
  // A step that comes in while the window is being taken down is refused.
  m_nav.live = 0;
  return CXGToolbar::DestroyWindow();
}

void CStakeBar::OnPaint() {
  // Placing the keys just before painting merges several requests into one layout.
  Layout();
  CXGToolbar::OnPaint();
}

CSize CStakeBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  const CSize full = CXGToolbar::CalcFixedLayout(stretch, horizontal);
  if (!horizontal) return full;
  // Docked along the bottom edge the bar is as high as what it shows: the target's line and
  // the three rows of deltas over the page choice and the keys (the 57 pixels Layout keeps).
  int line = 16;
  if (CWnd* c = GetSafeHwnd() ? GetDlgItem(kCaption) : nullptr) {
    CClientDC dc(c);
    CFont* old = c->GetFont() ? dc.SelectObject(c->GetFont()) : nullptr;
    // The sample has a capital and a descender and so measures a full line; 16 pixels is the
    // least. The former font is selected back before the device context goes away.
    line = std::max<int>(line, dc.GetTextExtent(CString(L"Ag")).cy);
    if (old) dc.SelectObject(old);
  }
  // With 16-pixel lines this is 4 * 16 + 4 + 57 = 125, limited to the height the base class
  // allows.
  return CSize(full.cx, std::min<int>(full.cy, 4 * line + 4 + 57));
}

void CStakeBar::Layout() {
  if (!m_layoutNeeded || !m_active || !m_buttonsMade || !GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  const int w = std::min<int>(rc.Width(), 400), h = rc.Height();
  if (CWnd* c = GetDlgItem(kCaption)) c->MoveWindow(2, 0, std::max(0, w - 4), std::max(0, h - 57));
  if (CWnd* c = GetDlgItem(kPageLabel)) c->MoveWindow(2, h - 53, 90, 19);
  if (CWnd* c = GetDlgItem(kPages)) c->MoveWindow(94, h - 55, std::max(0, w - 95 - 94), 21 * 6);
  const bool gnss = IsGnss();
  const bool alignMode = m_nav.mode == StakeNavState::kAlignment;
  // Counts the key widths in the row: info, zoom, settings and end make 4, and the store key adds
  // 2 where it is shown. The section key adds one, and a hidden info key takes one away.
  int n = gnss ? 4 : 6;
  if (m_nav.relativeToAlignment) ++n;
  if (alignMode && !m_nav.relativeToAlignment) --n;
  // One pixel is left between keys. At width 400 with 6 units a unit is 394 / 6 = 65, so the store
  // key gets 130 and the next key starts at 131.
  const int unitW = std::max(1, (w - n) / n);
  const int top = h - 33;
  int x = 0;
  auto place = [&](CBtn& b, bool shown, int units) {
    if (!b.GetSafeHwnd()) return;
    b.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    // A hidden key takes no room, because x moves on only for a shown one.
    if (!shown) return;
    b.MoveWindow(x, top, unitW * units, 32);
    x += unitW * units + 1;
  };
  place(m_btnStore, !gnss, 2);
  place(m_btnInfo, !(alignMode && !m_nav.relativeToAlignment), 1);
  place(m_btnZoom, true, 1);
  place(m_btnSection, m_nav.relativeToAlignment && !m_returnToLine, 1);
  place(m_btnSettings, true, 1);
  if (m_btnEnd.GetSafeHwnd()) {
    m_btnEnd.ShowWindow(SW_SHOW);
    // The end key takes what the division left over: in the same example it starts at 329 and is
    // 71 wide.
    m_btnEnd.MoveWindow(x, top, std::max(unitW, w - x), 32);
  }
  m_layoutNeeded = 0;
}
