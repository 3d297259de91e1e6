/*
 * Lets the user settle on a design point and an optional offset, and hands the resulting stake
 * point to the stake bar. Input arrives through OnCommand; the field handlers read the controls,
 * update m_design or the offset, and end in RefreshTarget, which derives m_stake, the texts and
 * the enabled keys and has DataOut write them out. m_bReady keeps all of this off the controls
 * while the window is being set up or torn down. OnOK keeps the point and offset for the next
 * Start, while OnCancel clears them.
 */
#include "app/stakeout/StkPntDlg.h"

#include <cmath>
#include <cwchar>

#include "app/jobdata/CgPointLQ.h"
#include "app/shell/SurveyUtility.h"
#include "app/stakeout/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "app/stakeout/InstrumentCalls.h"
#include "app/stakeout/JobCalls.h"
#include "app/stakeout/StkManager.h"
#include "tools/calc/DCalc.h"

namespace instrument = tw::stakeout::instrument;

namespace {
bool Def(double v) { return IsDefinedValue(v); }
// A point with flag 2 or 3 is staked on its own: RefreshTarget turns off the previous, next and
// nearest buttons, and Start(nullptr) ends the screen instead of offering the point again.
bool MarkerKind(const PNT& p) { return p.flag == 2 || p.flag == 3; }
}  // namespace

CStkPntDlg::CStkPntDlg(StkManager& manager, CWnd* parent, int landscape)
    : CXGDialog(landscape ? kLandscape : kPortrait, parent), m_mgr(manager) {
  crds_initPnt(&m_design);
  crds_initPnt(&m_stake);
}

BOOL CStkPntDlg::OnInitDialog() {
  SetTitle(tw::stakeout::host::Text(24911));
  SetLeftKey(tw::stakeout::host::Text(24917), -1);
  SetRightKey(GetAltRightKeyText2(), -1);
  SetHelpPage(L"stake_points.htm");
  CXGDialog::OnInitDialog();
  struct B {
    CBtn* b;
    UINT id;
    int tip;
  } buttons[] = {{&m_btnPrev, kPrevious, 24913},
                 {&m_btnNext, kNext, 24914},
                 {&m_btnNearest, kNearest, 0},
                 {&m_btnList, kStakeList, 0}};
  for (const B& b : buttons)
    if (GetDlgItem(b.id))
      b.b->Initialize(this, static_cast<int>(b.id), 0, b.tip ? tw::stakeout::host::Text(b.tip) : CString());
  if (m_btnList.GetSafeHwnd()) m_btnList.SetWindowText(tw::stakeout::host::Text(24916));
  struct E {
    CEditEx* e;
    UINT id;
    unsigned flags;
  } edits[] = {{&m_edName, kName, 0x138}, {&m_edDirection, kDirection, 0x102}, {&m_edDistance, kDistance, 0x104}};
  for (const E& e : edits) {
    if (!GetDlgItem(e.id)) continue;
    e.e->SubclassDlgItem(e.id, this);
    e.e->Init(e.flags);
  }
  // Set only after the controls are initialised: until then OnCommand leaves their notifications
  // to the base class. DestroyWindow clears it before the window goes, for the same reason.
  m_bReady = 1;
  m_bLayoutDirty = 1;
  return TRUE;
}

BOOL CStkPntDlg::DestroyWindow() {
  m_bReady = 0;
  return CXGDialog::DestroyWindow();
}

void CStkPntDlg::SetNameText(const CString& name) {
  m_name = name;
  if (m_bReady && GetSafeHwnd()) SetDlgItemText(kName, name);
}

void CStkPntDlg::DataOut() {
  if (!m_bReady || !GetSafeHwnd()) return;
  CString now;
  GetDlgItemText(kName, now);
  // Writing the name sends EN_CHANGE, which comes back through OnNameChange and RefreshTarget into
  // this method. The comparison ends that loop: after "101" is replaced by "102", the nested call
  // finds "102" already in the field and leaves it alone.
  if (now != m_name) SetDlgItemText(kName, m_name);
  SetDlgItemText(kDirection, m_dirText);
  SetDlgItemText(kDistance, m_distText);
  SetDlgItemText(kCode, m_code);
  for (int i = 0; i < 3; ++i) {
    SetDlgItemText(kCaptions[i], m_captions[i]);
    SetDlgItemText(kValues[i], m_values[i]);
  }
  if (CButton* c = static_cast<CButton*>(GetDlgItem(kListOrder))) c->SetCheck(m_listOrder ? 1 : 0);
}

void CStkPntDlg::ReadFields() {
  if (!m_bReady || !GetSafeHwnd()) return;
  GetDlgItemText(kName, m_name);
  GetDlgItemText(kDirection, m_dirText);
  GetDlgItemText(kDistance, m_distText);
  if (CButton* c = static_cast<CButton*>(GetDlgItem(kListOrder))) m_listOrder = c->GetCheck() ? 1 : 0;
}

int CStkPntDlg::Start(const PNT* point) {
  if (point) {
    m_design = *point;
  } else if (MarkerKind(m_design)) {
    OnCancel();
    return 0;
  }
  m_stake = m_design;
  m_name = m_design.name;
  m_listOrder = m_mgr.ListOrder();
  DataOut();
  RefreshTarget();
  // In list order the point set above gives way at once to the next one to stake; if the list has
  // none, it stays.
  if (m_listOrder) OnNext();
  if (m_bReady && GetSafeHwnd())
    if (CWnd* name = GetDlgItem(kName)) {
      name->SetFocus();
      m_edName.SetSel(0, -1);
    }
  return 1;
}

void CStkPntDlg::RefreshTarget() {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  // Starts from the design point each time, so repeated refreshes do not add up: a distance of 5
  // stays 5 from the design point however often this runs.
  m_stake = m_design;
  // An offset moves only a design point that has a position.
  if (m_distance != 0.0 && crds_xyDefined(&m_design)) dcalc_trav(&m_design, m_direction, m_distance, &m_stake);
  for (int i = 0; i < 3; ++i) m_captions[i] = unit ? unit->GetCoordinateLabel(i, 1) : CString();
  if (!Def(m_design.E) || !Def(m_design.N)) {
    for (CString& v : m_values) v.Empty();
    m_code.Empty();
  } else if (unit) {
    unit->SetCoordinatesFromPnt(&m_stake);
    for (int i = 0; i < 3; ++i) m_values[i] = unit->FormatCoordinate(i);
    m_code = m_design.code;
  }
  if (unit) {
    // The texts are rewritten from the numbers, so an entry the parser rejected goes back to the
    // last accepted value.
    m_distText = unit->FormatDistance(m_distance);
    m_dirText = unit->FormatAngle(m_direction, 1);
  }
  DataOut();
  const bool marker = MarkerKind(m_design);
  if (m_bReady && GetSafeHwnd()) {
    for (UINT id : {kPrevious, kNext, kNearest})
      if (CWnd* c = GetDlgItem(id)) c->EnableWindow(!marker);
    for (UINT id : {kStakeList, kListOrder})
      if (CWnd* c = GetDlgItem(id)) c->ShowWindow(marker ? SW_HIDE : SW_SHOW);
  }
  PNT last;
  crds_initPnt(&last);
  // A connected receiver is enough here even if it has no position yet; OnNearest then returns
  // without a message. A total station must have a last point with E, N and Z.
  m_nearestEnabled = instrument::ReceiverConnected() == 1 ||
                     (tw::measure::instrument::IsConnected() == 1 && instrument::LastPoint(&last) && Def(last.E) &&
                      Def(last.N) && Def(last.Z));
  if (m_bReady && GetSafeHwnd())
    if (CWnd* c = GetDlgItem(kNearest)) c->EnableWindow(m_nearestEnabled && !marker);
  // A marker needs only a name, while any other point must exist in the job under the name shown.
  m_okEnabled = marker ? !m_name.IsEmpty() : tw::stakeout::job::PointExists(m_name);
  if (m_bReady && GetSafeHwnd())
    if (CButton* key = GetKey(0)) key->EnableWindow(m_okEnabled);
  DataOut();
}

void CStkPntDlg::Resolve() {
  // The lookup is skipped while the name is unchanged, so a point handed to Start keeps its own
  // coordinates even if the job does not hold it. A name that cannot be resolved clears the design
  // point.
  if (m_name != m_design.name) {
    PNT p;
    crds_initPnt(&p);
    if (tw::stakeout::job::ResolvePnt(m_name, &p)) m_design = p;
    else crds_initPnt(&m_design);
  }
}

void CStkPntDlg::OnNameChange() {
  ReadFields();
  Resolve();
  RefreshTarget();
  if (m_bReady && GetSafeHwnd())
    if (CWnd* name = GetDlgItem(kName)) name->SetFocus();
}

void CStkPntDlg::OnNameKillFocus() {
  ReadFields();
  Resolve();
  if (m_bReady) {
    // Comes after Resolve so that a point picked through the edit field wins over the lookup by
    // name.
    if (CgPoint* picked = m_edName.GetPoint()) {
      if (auto* point = dynamic_cast<CgPointLQ*>(picked)) {
        point->getPnt(&m_design);
        m_name = point->getName();
      }
    }
  }
  RefreshTarget();
}

void CStkPntDlg::OnDirectionKillFocus() {
  ReadFields();
  if (CSurveyUtility* unit = tw::stakeout::host::Unit()) {
    const double v = unit->ParseAngle(m_dirText);
    if (Def(v)) m_direction = v;
  }
  RefreshTarget();
}

void CStkPntDlg::OnDistanceKillFocus() {
  ReadFields();
  if (CSurveyUtility* unit = tw::stakeout::host::Unit()) {
    const double v = unit->ParseDistance(m_distText);
    if (Def(v)) m_distance = v;
  }
  RefreshTarget();
}

void CStkPntDlg::Step(bool next) {
  namespace job = tw::stakeout::job;
  tw::stakeout::host::SetWaitCursor(1);
  if (m_listOrder) {
    PNT p;
    crds_initPnt(&p);
    if (next ? job::NextToStake(&p) : job::PrevToStake(&p)) {
      m_design = p;
      m_name = p.name;
    }
  } else if (m_design.flag == 0 || m_design.flag == 1) {
    // Walks on a copy, so m_design stays put when the points run out before a name resolves. The
    // loop cap guards against a walk that would not end.
    PNT walk = m_design;
    // Names that step but no longer resolve are walked past.
    for (int guard = 0; guard < 1000000; ++guard) {
      if (!(next ? job::NextPoint(&walk) : job::PrevPoint(&walk))) break;
      PNT found;
      crds_initPnt(&found);
      if (job::ResolvePnt(walk.name, &found)) {
        m_design = found;
        m_name = found.name;
        break;
      }
    }
  }
  m_stake = m_design;
  RefreshTarget();
  tw::stakeout::host::SetWaitCursor(0);
}

void CStkPntDlg::OnPrevious() { Step(false); }
void CStkPntDlg::OnNext() { Step(true); }

void CStkPntDlg::OnNearest() {
  double n = kNullValue, e = kNullValue;
  if (instrument::ReceiverConnected() == 1) {
    double gn = 0, ge = 0;
    if (instrument::LatestGridPosition(&gn, &ge)) {
      CSurveyUtility* unit = tw::stakeout::host::Unit();
      double z = 0.0;
      n = unit ? unit->ConvertLength(gn, 1, 0) : gn;
      e = unit ? unit->ConvertLength(ge, 1, 0) : ge;
      // The receiver's position is converted from metres first and transformed second. z is there
      // only to fill the third argument; the search uses n and e alone.
      m_mgr.Transform().Transform(&e, &n, &z);
    }
  }
  PNT last;
  crds_initPnt(&last);
  // The total station's last point overrides the receiver: with 500, 200 from the receiver and
  // 510, 205 from the station, the search runs at 510, 205.
  if (tw::measure::instrument::IsConnected() == 1 && instrument::LastPoint(&last) && Def(last.N) && Def(last.E)) {
    n = last.N;
    e = last.E;
  }
  if (!Def(n) || !Def(e)) return;
  tw::stakeout::host::SetWaitCursor(1);
  PNT found;
  crds_initPnt(&found);
  const int ok = tw::stakeout::job::NearestPoint(n, e, &found);
  tw::stakeout::host::SetWaitCursor(0);
  if (ok) {
    m_design = found;
    m_stake = found;
    m_name = found.name;
    RefreshTarget();
  } else {
    tw::stakeout::host::ShowMessage(GetTitle(), tw::stakeout::host::Text(24920));
  }
}

void CStkPntDlg::OnListOrder() {
  // Only restarts the order and reads the check box; the point changes at the next step, and the
  // manager learns the choice in OnOK.
  tw::stakeout::job::ResetStakeOrder();
  ReadFields();
}

void CStkPntDlg::OnStakeList() {
  m_mgr.ShowStakeList(this);
  HideModeless();
}

void CStkPntDlg::OnOK() {
  ReadFields();
  PNT stake = m_stake;
  // An offset point is no longer the design point, so it drops the owner. With a distance of 0 the
  // coordinates agree within 1e-7 and the owner stays.
  if (std::fabs(stake.E - m_design.E) > 1e-7 || std::fabs(stake.N - m_design.N) > 1e-7 ||
      std::fabs(stake.Z - m_design.Z) > 1e-7)
    stake.owner = nullptr;
  m_mgr.SetListOrder(m_listOrder);
  if (GetSafeHwnd()) HideModeless();
  m_mgr.ActivateStakeBar(1, &stake, nullptr, 1, 0, 0.0, 0.0);
}

void CStkPntDlg::OnCancel() {
  m_direction = m_distance = 0.0;
  crds_initPnt(&m_design);
  crds_initPnt(&m_stake);
  if (GetSafeHwnd()) HideModeless();
  tw::stakeout::host::ReturnToMenu();
}

BOOL CStkPntDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (!m_bReady) return CXGDialog::OnCommand(wParam, lParam);
  switch (id) {
    case kStakeList:
      if (code == BN_CLICKED) OnStakeList();
      return TRUE;
    case kPrevious:
      if (code == BN_CLICKED) OnPrevious();
      return TRUE;
    case kNext:
      if (code == BN_CLICKED) OnNext();
      return TRUE;
    case kNearest:
      if (code == BN_CLICKED) OnNearest();
      return TRUE;
    case kListOrder:
      if (code == BN_CLICKED) OnListOrder();
      return TRUE;
    case kName:
      if (code == EN_CHANGE) OnNameChange();
      else if (code == EN_KILLFOCUS) OnNameKillFocus();
      return TRUE;
    case kDirection:
      // Parsed on leaving the field, not at each key, because RefreshTarget rewrites the text and
      // would disturb a half-typed number. The distance field works the same way.
      if (code == EN_KILLFOCUS) OnDirectionKillFocus();
      return TRUE;
    case kDistance:
      if (code == EN_KILLFOCUS) OnDistanceKillFocus();
      return TRUE;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}
