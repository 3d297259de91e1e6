/*
 * Holds the traverse's station list and lets the surveyor define what it closes on. Prepare has
 * the raw file re-read, which brings the list and the traverse fields up to date, and proposes
 * known points near the ends. SetClosingMethod and TakeClosingTexts then change the definition,
 * and both pass through UpdateClosing, which reloads the named points from the job, settles the
 * reference azimuth and refreshes the window. OnOK hands the whole object to the closure dialog,
 * which works on the same list and the same survey state.
 */
#include "app/measure/TravDefineDlg.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/MapCalls.h"

#include <cassert>
#include <cwchar>

#include "app/measure/HostCalls.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/TravCloseDlg.h"
#include "platform/framework/Wnd.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"
#include "tools/model/CgPoint.h"

using namespace tw::measure;

namespace {
CString Text(int id) { return host::Text(id); }
constexpr double kClosingSearchMetres = 3.0;

// A name of 40 characters keeps its first 32. wcsncpy adds no terminator when the text fills the
// count, so the last element is set by hand.
void CopyName(wchar_t (&to)[33], const CString& name) {
  std::wcsncpy(to, name.Left(32).GetString(), 32);
  to[32] = L'\0';
}
}  // namespace

// A name alone is not enough: a record whose name was typed but found no job point counts as
// absent.
int TravIsPresent(const PNT& p) { return p.name[0] != L'\0' && crds_xyDefined(&p) ? 1 : 0; }

CTravDefineDlg::CTravDefineDlg(SurveyManager& manager) : CMeasureDialog(kTemplate), m_manager(manager) {}

CTravDefineDlg::~CTravDefineDlg() = default;

TSC_STAT& CTravDefineDlg::State() { return *m_manager.GetState(); }

void CTravDefineDlg::AddStation(const PNT& point, const TSObservation* obs, int kind) {
  auto r = std::make_unique<structTravRec>();
  r->point = point;
  // Without an observation the four values are undefined rather than 0, which would read as a
  // measurement.
  r->obs = obs ? *obs : TSObservation{kNull, kNull, kNull, kNull};
  r->kind = kind;
  m_stations.push_back(std::move(r));
}

void CTravDefineDlg::ClearStations() { m_stations.clear(); }

void CTravDefineDlg::StartFromCurrentSetup() {
  COrientate& o = m_manager.CurrentSetup();
  // An unready setup empties the list but leaves the traverse fields of the survey state alone.
  if (!o.IsReady(1)) {
    ClearStations();
    return;
  }
  StartFromSetup(*o.GetOccupiedPnt(), o.GetBacksightPnt());
}

void CTravDefineDlg::StartFromSetup(const PNT& occupied, const PNT* backsight) {
  ClearStations();
  TSC_STAT& st = State();
  st.TravStart = occupied;
  // A backsight without a name or position is cleared, so one from an earlier traverse cannot
  // linger. The list then begins directly with the start station.
  if (backsight && TravIsPresent(*backsight)) st.TravStartBacksight = *backsight;
  else crds_initPnt(&st.TravStartBacksight);
  st.TravOccupied = occupied;
  st.TravLength = 0.0;
  st.TravLegCount = 0;
  // The backsight has to come before the start station: the closure takes its first leg from the
  // kind 1 record, and DrawTraverse joins the records in list order.
  if (TravIsPresent(st.TravStartBacksight)) AddStation(st.TravStartBacksight, nullptr, 0);
  AddStation(st.TravStart, nullptr, 1);
}

void CTravDefineDlg::ResetTraverseState() {
  TSC_STAT& st = State();
  crds_initPnt(&st.TravStart);
  crds_initPnt(&st.TravStartBacksight);
  crds_initPnt(&st.TravOccupied);
  crds_initPnt(&st.TravForesight);
  // Only the first time: afterwards the surveyor's closing definition outlives re-reading.
  if (!m_bClosingCleared) {
    crds_initPnt(&st.TravClosingStation);
    crds_initPnt(&st.TravClosingPoint);
    m_bClosingCleared = 1;
  }
}

PNT* CTravDefineDlg::FindNearestPoint(PNT* result, const PNT* start, double limit) {
  if (!result) return nullptr;
  // Cleared first, so every early return hands back an empty record. For the same reason start
  // must not be the same record as result.
  crds_initPnt(result);
  if (!start || !crds_xyDefined(start)) return result;
  // Compared on the points' own coordinates; only the nearest becomes a record. On equal
  // distances the earlier point of the walk stays.
  CgPoint* nearest = nullptr;
  double best = 0.0;
  points::ForEachPoint([&](CgPoint* p) {
    if (!p) return;
    const double e = p->getEasting(), n = p->getNorthing();
    if (!defined(e) || !defined(n)) return;
    const double d2 = (e - start->E) * (e - start->E) + (n - start->N) * (n - start->N);
    // Squared distances order the points just as well and need no root. The name test comes after
    // this one, so it runs only for points that would become the nearest.
    if (nearest && d2 >= best) return;
    // The start point lies at distance 0 from itself and would win each time; another point at the
    // same position still counts.
    if (p->getName() == start->name) return;
    nearest = p;
    best = d2;
  });
  if (!nearest) return result;
  points::GetPnt(nearest, result);
  // Only the nearest needs this test: if it is too far away, so are all the others.
  if (dist(start, result) > limit) crds_initPnt(result);
  return result;
}

// Joins neighbouring records and then the last one to the current foresight, so a list of one
// station still shows its open sight.
void CTravDefineDlg::DrawTraverse() {
  if (m_stations.empty()) return;
  for (size_t i = 1; i < m_stations.size(); ++i)
    map::DrawConstructionLine(m_stations[i - 1]->point, m_stations[i]->point);
  if (TravIsPresent(State().TravForesight)) map::DrawConstructionLine(m_stations.back()->point, State().TravForesight);
  map::Update();
}

void CTravDefineDlg::Prepare() {
  assert(tw::IsUiThread());
  // Edit fields that lose the focus during the pass are ignored, so old texts in the window don't
  // overwrite the fields being rebuilt.
  m_bBusy = 1;
  GetSeams().raw->ProcessFile(1);
  m_bBusy = 0;
  TSC_STAT& st = State();
  m_bCanClose = TravIsPresent(st.TravOccupied);
  m_strEndCaption.Empty();
  m_strForesightCaption.Empty();
  if (m_bCanClose) {
    m_strEndCaption.Format(Text(25920).GetString(), st.TravOccupied.name);
    m_strForesightCaption.Format(Text(25921).GetString(), st.TravForesight.name);
  }
  // The search radius is converted because job coordinates may be in another unit than metres.
  const double limit = host::MetresToJob(kClosingSearchMetres);
  // Searched only where no definition is present, so a choice made earlier is kept. On a loop that
  // returns to within 3 metres of its first station, that station can be proposed.
  if (!TravIsPresent(st.TravClosingPoint)) FindNearestPoint(&st.TravClosingPoint, &st.TravForesight, limit);
  if (!TravIsPresent(st.TravClosingStation)) FindNearestPoint(&st.TravClosingStation, &st.TravOccupied, limit);
}

void CTravDefineDlg::SetClosingMethod(int method) {
  // Anything outside 0 to 2 becomes 0, which also keeps the index into the radio keys in ShowTexts
  // in range.
  m_nClosingMethod = method < 0 || method > 2 ? 0 : method;
  // Methods 0 and 2 both end on a known station and share kind 4; they differ only in where the
  // reference azimuth comes from. The closure reads this kind, not the method.
  State().TravClosingKind = m_nClosingMethod == 1 ? 5 : 4;
  if (GetSafeHwnd()) {
    const bool azimuth = m_nClosingMethod == 2;
    for (int id : {kAzimuthLabel, kAzimuth})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(azimuth ? SW_SHOW : SW_HIDE);
    for (int id : {kClosingPoint, kClosingPointButton})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(azimuth ? SW_HIDE : SW_SHOW);
  }
  UpdateClosing();
}

void CTravDefineDlg::UpdateClosing() {
  TSC_STAT& st = State();
  auto refresh = [&](PNT& rec, bool keep) {
    // The lookup must come before the record is cleared, as clearing removes the name it searches
    // by. A name the job does not know leaves the record empty, and so empties its field.
    CgPoint* p = keep && rec.name[0] ? points::Lookup(rec.name) : nullptr;
    crds_initPnt(&rec);
    if (p) points::GetPnt(p, &rec);
  };
  // An entered azimuth takes the place of the closing point, so method 2 drops the point.
  refresh(st.TravClosingPoint, m_nClosingMethod != 2);
  refresh(st.TravClosingStation, true);
  // For methods 0 and 1 the azimuth is always derived, replacing anything typed, and is undefined
  // unless both points are present. For method 2 the entered value stays.
  if (m_nClosingMethod != 2) {
    st.TravRefAzimuth = TravIsPresent(st.TravClosingStation) && TravIsPresent(st.TravClosingPoint)
                            ? azm(&st.TravClosingStation, &st.TravClosingPoint)
                            : kNull;
  }
  m_strClosingPoint = st.TravClosingPoint.name;
  m_strClosingStation = st.TravClosingStation.name;
  m_strAzimuth = defined(st.TravRefAzimuth) ? host::FormatAngle(st.TravRefAzimuth) : CString();
  ShowTexts();
}

void CTravDefineDlg::TakeClosingTexts(const CString& point, const CString& station, const CString& azimuth) {
  TSC_STAT& st = State();
  CString p = point, s = station;
  p.Trim(), s.Trim();
  // Only the names change here, beside the old coordinates; the records don't match again until
  // UpdateClosing has reloaded them.
  CopyName(st.TravClosingPoint.name, p);
  CopyName(st.TravClosingStation.name, s);
  st.TravRefAzimuth = ReadField(azimuth, st.TravRefAzimuth, true);
  UpdateClosing();
}

void CTravDefineDlg::ShowTexts() {
  if (!GetSafeHwnd()) return;
  for (int id : {kCloseToBacksight, kCloseToForesight, kCloseToAzimuth}) CheckDlgButton(id, BST_UNCHECKED);
  const int radios[3] = {kCloseToBacksight, kCloseToForesight, kCloseToAzimuth};
  CheckDlgButton(radios[m_nClosingMethod], BST_CHECKED);
  SetDlgItemText(kEndCaption, m_strEndCaption);
  SetDlgItemText(kForesightCaption, m_strForesightCaption);
  SetDlgItemText(kClosingPoint, m_strClosingPoint);
  SetDlgItemText(kClosingStation, m_strClosingStation);
  SetDlgItemText(kAzimuth, m_strAzimuth);
  if (m_pKeys[0]) m_pKeys[0]->EnableWindow(m_bCanClose ? TRUE : FALSE);
}

BOOL CTravDefineDlg::OnInitDialog() {
  SetTitle(Text(25915));
  SetKeyLayout(1);
  SetLeftKey(Text(25916), -1);
  SetRightKey(GetAltRightKeyText(), -1);
  SetHelpPage(L"traverse_report.htm");
  CMeasureDialog::OnInitDialog();
  SetDlgItemText(kClosingStationButton, Text(25918));
  SetDlgItemText(kClosingPointButton, Text(25919));
  BeginWaitCursor();
  // The re-reading and the proposals come first, because SetClosingMethod derives the azimuth and
  // fills the window from them.
  Prepare();
  EndWaitCursor();
  SetClosingMethod(m_nClosingMethod);
  return TRUE;
}

BOOL CTravDefineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  // Leaving any one of the three fields takes all three, so the definition is read as a whole.
  if (code == EN_KILLFOCUS && (id == kClosingPoint || id == kClosingStation || id == kAzimuth)) {
    if (m_bBusy) return TRUE;
    CString p, s, a;
    GetDlgItemText(kClosingPoint, p);
    GetDlgItemText(kClosingStation, s);
    GetDlgItemText(kAzimuth, a);
    TakeClosingTexts(p, s, a);
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kCloseToBacksight: SetClosingMethod(0); return TRUE;
      case kCloseToForesight: SetClosingMethod(1); return TRUE;
      case kCloseToAzimuth: SetClosingMethod(2); return TRUE;
      case kClosingPointButton:
        // Drawn before the dialog ends, so the traverse is on the map for picking; the result code
        // says which of the two points is wanted.
        DrawTraverse();
        EndDialog(kPickClosingPoint);
        return TRUE;
      case kClosingStationButton:
        DrawTraverse();
        EndDialog(kPickClosingStation);
        return TRUE;
      default: break;
    }
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

// The base handler is not called, so this dialog stays open behind the closure. The closure dialog
// borrows this object by reference and is gone before the function returns.
void CTravDefineDlg::OnOK() {
  if (!m_bCanClose) return;
  CTravCloseDlg close(*this);
  close.DoModal();
}
