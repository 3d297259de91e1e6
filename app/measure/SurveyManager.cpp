/*
 * Runs the instrument bar's measuring modes and holds the station setup from which their
 * observations are reduced to points. StartMode prepares a mode, MeasureInMode takes the
 * observation it brings back, and ModeOption acts on the mode's option text. A new setup grows in
 * m_setup while StationSetup steps through its states, and ApplySetup copies it to m_current once
 * the backsight is accepted; until then shots still reduce from the old one. Stored shots also go
 * to the raw file, and a traverse shot leaves its station and foresight in m_pState, from which
 * the next setup can move up the line.
 */
#include "app/measure/SurveyManager.h"
#include "app/measure/JobPointsCalls.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cwchar>
#include <iterator>

#include "app/measure/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/LineDlgs.h"
#include "app/measure/MeasureCalc.h"
#include "app/measure/MultiSetDlgs.h"
#include "app/measure/OccupyRoomDlg.h"
#include "app/measure/ReferenceLineDlg.h"
#include "app/measure/TrilaterationDlg.h"
#include "app/measure/OffsetDlgs.h"
#include "app/measure/OrientateDlgs.h"
#include "app/measure/TopoToolbar1.h"
#include "app/measure/TravDefineDlg.h"
#include "app/measure/MainFrameCalls.h"
#include "app/measure/MapCalls.h"
#include "platform/framework/Wnd.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/PntNames.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"

using namespace tw::measure;

namespace {

// The manager that static callbacks reach through Instance(): the last one made or initialised.
SurveyManager* g_instance = nullptr;
constexpr double kRayMinimumMetres = 20.0;
// Degrees; a reading 0.02 off counts as off even where the decimal difference rounds below it.
constexpr double kCircleTolerance = 0.02 - 1e-9;

// The manager, its dialogs and bars belong to the user-interface thread (checked in debug builds).
void OnUiThread() { assert(tw::IsUiThread()); }

// For these types RequireStationSetup answers 1 at once, without looking at the setup.
bool IsReceiver(int type) { return type == 4 || type == 16 || type == 32; }
// A zero distance counts as none, so an angles-only shot is treated the same whether its distance
// is undefined or 0.
bool HasDistance(const TSObservation& obs) { return defined(obs.SlopeDist) && obs.SlopeDist > 0.0; }
// Two empty names do not match, so a point without a name is never taken for an empty traverse
// record.
bool Same(const wchar_t* a, const wchar_t* b) { return a && b && *a && std::wcscmp(a, b) == 0; }

}  // namespace

SurveyManager::SurveyManager() : m_pState(std::make_unique<TSC_STAT>()) {
  svstate_init(m_pState.get());
  m_pState->ScaleFactor = 1.0;
  m_setup.m_nCircleMode = 1;
  crds_initPnt(&m_checkPnt);
  // All values undefined, so the benchmark shot cannot be mistaken for a measured one before
  // ShootBenchmark fills it.
  m_checkObs = TSObservation{kNull, kNull, kNull, kNull};
  g_instance = this;
}

SurveyManager::~SurveyManager() {
  // Lets go only of its own registration, so that destroying an older manager leaves a newer one
  // reachable.
  if (g_instance == this) g_instance = nullptr;
}

SurveyManager* SurveyManager::Instance() { return g_instance; }

// Empties the survey state and the current setup; the setup being edited in m_setup and the next
// point ID are not touched here.
void SurveyManager::Init() {
  svstate_init(m_pState.get());
  m_pState->ScaleFactor = 1.0;
  m_current.Clear();
  g_instance = this;
  SetupChanged();
}

void SurveyManager::TakeSettings(int defaultMode, int quick, int reciprocate) {
  // Any default mode other than 1 or 2 is ignored and the former one stays; ApplySetup switches
  // the bar to this mode when it ends.
  if (defaultMode == 1 || defaultMode == 2) m_nDefaultMeasureMode = defaultMode;
  m_bQuickMeasureMode = quick ? 1 : 0;
  m_bTraverseReciprocate = reciprocate ? 1 : 0;
}

void SurveyManager::Message(int titleId, int textId) { host::Message(host::Text(titleId), host::Text(textId)); }

// --- setup queries and drawing -----------------------------------------------------------------------

int SurveyManager::RequireStationSetup(int informOnly) {
  if (IsReceiver(host::InstrumentType())) return 1;
  if (const int ready = IsStationReady()) return ready;
  const CString title = host::Text(25989), text = host::Text(25990);
  // With informOnly 1 the surveyor is only told that a setup is needed; otherwise the setup is
  // offered.
  if (informOnly == 1) {
    host::Message(title, text);
    return 0;
  }
  if (!host::AskYesNo(title, text)) return 0;
  // The setup dialog is modeless, so this call returns while it is still open. Callers must go by
  // the result and not take a "yes" for a finished setup.
  StationSetup(0);
  return IsStationReady();
}

// Finds the far end of the ray shown for a backsight known by azimuth only: it runs to the edge of
// the drawing, but is at least kRayMinimumMetres long. With the drawing's edges 100 m from the
// station on all sides, azimuth 90 gives 100 / sin 90 = 100 m. The azimuth is in degrees from 0 to
// 360.
PNT SurveyManager::SetupRayEnd(const PNT& occ, double az) {
  double length = host::MetresToJob(kRayMinimumMetres);
  const DrawingExtent x = map::Extent();
  // A station on or outside the border keeps the minimum length. Strictly inside, the corner
  // azimuths rise in the order north-east, south-east, south-west, north-west, which the tests
  // below rely on.
  if (x.valid && occ.E > x.west && occ.E < x.east && occ.N > x.south && occ.N < x.north) {
    auto corner = [&](double n, double e) {
      PNT c = occ;
      c.N = n, c.E = e;
      return azm(&occ, &c);
    };
    const double ne = corner(x.north, x.east), se = corner(x.south, x.east), sw = corner(x.south, x.west),
                 nw = corner(x.north, x.west);
    const double s = std::fabs(std::sin(az * kCalcDegToRad)), c = std::fabs(std::cos(az * kCalcDegToRad));
    double edge = 0.0;
    // The azimuth falls between two corners, which tells the side the ray leaves by. The last
    // branch takes the north side, where azimuths wrap from 360 to 0. The sine cannot be zero on
    // the east and west sides, nor the cosine on the other two, so each division is sound.
    if (az >= ne && az < se) edge = (x.east - occ.E) / s;
    else if (az >= se && az < sw) edge = (occ.N - x.south) / c;
    else if (az >= sw && az < nw) edge = (occ.E - x.west) / s;
    else edge = (x.north - occ.N) / c;
    if (edge > length) length = edge;
  }
  PNT end = occ;
  end.E = occ.E + length * std::sin(az * kCalcDegToRad);
  end.N = occ.N + length * std::cos(az * kCalcDegToRad);
  end.Z = occ.Z;
  return end;
}

void SurveyManager::DrawSetup(COrientate* orientate) {
  if (!map::Exists()) return;
  // Without an argument the setup in force is drawn; StationSetup passes the one still in
  // progress.
  COrientate& o = orientate ? *orientate : m_current;
  SetupDrawing d;
  if (PNT* occ = o.GetOccupiedPnt()) d.hasOccupied = true, d.occupied = *occ;
  if (PNT* bs = o.GetBacksightPnt()) d.hasBacksight = true, d.backsight = *bs;
  // With no backsight point there is nothing to draw a line to, so a ray along the backsight
  // azimuth takes its place.
  if (d.hasOccupied && !d.hasBacksight) {
    d.hasRay = true;
    d.rayEnd = SetupRayEnd(d.occupied, GridAzimuth(o.m_dBacksightAzimuth));
  }
  map::DrawSetup(d);
  map::Update();
}

// --- bar modes -----------------------------------------------------------------------------------------

int SurveyManager::StartMode(int mode) {
  OnUiThread();
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
    case 16: instrumentbar::SetMode(mode); return 1;
    case 4:
      // The frame owns the resection tool; if it cannot be switched on, the bar must not stay in
      // mode 4.
      if (mainframe::ActivateResectionTool(1)) return 1;
      instrumentbar::ReturnToPersistentMode();
      return 0;
    case 5: return StartAngleOffset();
    case 6: return StartRemoteHeight();
    case 18: StationSetup(0); return 1;
    case 21: StartShootBenchmark(); return 1;
    // StartCheckBacksight returns nothing and gives up without a station, so the readiness of the
    // station serves as the result.
    case 22: StartCheckBacksight(); return IsStationReady();
    case 23: StartCheckShot(); return 1;
    case 24: MoveInstrument(1); return 1;
    case 3: MultiSet(0); return 1;
    case 11: return StartLineIntersection();
    case 12: return StartLineAngOffset();
    case 13: return StartLineDistOffset();
    case 14: return StartPerpPoint();
    case 10: return StartPlanarProjection();
    case 28: return StartReferenceLine();
    case 15: return StartTrilateration();
    case 19: return StartOccupyRoom();
    case 17:
    case 25:
    case 26:
    case 27: return 0;  // the bar's own, the scan dialog and the map's tools
    default:            // no such mode: the bar stays as it was
      instrumentbar::ReturnToPersistentMode();
      return 0;
  }
}

// Sends one observation to the mode that asked for it. A 0 means that nothing was stored or the
// mode takes no observations; handlers that return nothing count as done.
int SurveyManager::MeasureInMode(int mode, TSObservation& obs) {
  switch (mode) {
    case 1: return StoreSideShot(obs);
    case 4: return ResectionShot(obs);
    case 5: return AngleOffsetShot(&obs);
    case 6: return RemoteHeightShot(&obs);
    case 2:
    case 9:
    case 16: return StoreObservation(obs, 120, CString());
    case 8: return StoreObservation(obs, 2015, CString());
    // The shot is first moved onto the plane, in place, and is stored only if that worked.
    case 10: return ProjectToPlane(obs) ? StoreObservation(obs, 2009, CString()) : 0;
    case 21: ShootBenchmark(&obs); return 1;
    case 22: CheckBacksight(&obs); return 1;
    case 23: CheckShot(&obs); return 1;
    case 24: return MeasureMoveStation(obs);
    case 3: MultiSet(2, &obs); return 1;
    case 11: return LineIntersectionShot(&obs);
    case 12: return LineAngOffsetShot(&obs);
    case 13: return LineDistOffsetShot(&obs);
    case 14: return PerpPointShot(&obs, nullptr);
    case 28: ReferenceLineDlg()->AddObservation(obs); return 1;
    case 19: OccupyRoomShot(obs); return 1;
    case 18:
      // Must come before state 4: it notes whether the prism lock was released, and ApplySetup
      // reads that note to search for the prism again.
      PrepareBacksightShot();
      StationSetup(4, nullptr, &obs);
      return 1;
    default: return 0;
  }
}

int SurveyManager::ModeOption(int mode, int textId) {
  OnUiThread();
  Seams& s = GetSeams();
  struct Choice {
    int mode, textId;
  };
  static constexpr Choice kChoices[] = {{3, 28360},  {4, 28356},  {5, 28363},  {6, 28363},  {11, 28363}, {12, 28363},
                                        {13, 28363}, {14, 28363}, {17, 28403}, {18, 28385}, {19, 28388}, {21, 28391},
                                        {22, 28395}, {23, 28398}, {24, 28401}, {28, 28329}};
  // Mode and text must match as a pair. Mode 5 with text 28363 ends the angle offset, while mode 5
  // with 28360 returns 0 and changes nothing.
  const bool known = std::any_of(std::begin(kChoices), std::end(kChoices),
                                 [&](const Choice& c) { return c.mode == mode && c.textId == textId; });
  if (!known) return 0;
  // Handlers called with a null observation take it as the end of their mode; CheckBacksight, for
  // one, then only clears the message and sends the bar back.
  switch (mode) {
    case 3: MultiSet(3); break;
    case 4: mainframe::ActivateResectionTool(0); break;
    case 5: AngleOffsetShot(nullptr); break;
    case 6: RemoteHeightShot(nullptr); break;
    case 11: LineIntersectionShot(nullptr); break;
    case 12: LineAngOffsetShot(nullptr); break;
    case 13: LineDistOffsetShot(nullptr); break;
    case 14: PerpPointShot(nullptr, nullptr); break;
    case 17: s.stake->EndNavigation(); break;
    case 18: StationSetup(3); break;
    case 19: RunOccupyRoom(); break;
    case 21: ShootBenchmark(nullptr); break;
    case 22: CheckBacksight(nullptr); break;
    case 23: CheckShot(nullptr); break;
    case 24: MoveInstrument(0); break;
    case 28:
      map::SetMessage(CString());
      mainframe::ShowMeasureToolbar(1);
      break;
    default: return 0;
  }
  return 1;
}

// --- next point ID -------------------------------------------------------------------------------------

int SurveyManager::IsValidPointName(const CString& name) {
  // The limit of 32 is the same as in SetNextPointId and in the copies into the points' name
  // fields. Commas, quotes and control characters are refused as well.
  if (name.IsEmpty() || name.GetLength() > 32) return 0;
  for (int i = 0; i < name.GetLength(); ++i) {
    const wchar_t c = name[i];
    if (c == L',' || c == L'"' || c < 0x20 || c == 0x7F) return 0;
  }
  // The conditional covers the whole "or": a job without alphanumeric IDs accepts integer names
  // only.
  return points::AlphaNumericIds() || CPntNames::IsIntStr(name.GetString()) ? 1 : 0;
}

void SurveyManager::SetNextPointId(const wchar_t* name, int noRefresh) {
  OnUiThread();
  // A long name is cut to 32 characters and then tested, so length alone does not reject it. An
  // unusable name falls back to the present next ID, and if that is empty too, to the lowest ID of
  // the range.
  CString id = CString(name ? name : L"").Left(32);
  if (!IsValidPointName(id)) id.Empty();
  if (id.IsEmpty()) id = m_strNextPointId;
  if (id.IsEmpty()) id.Format(L"%d", points::PointIdRangeMin());
  // Only an open job has names to collide with. There the ID is stepped on until no stored point
  // has it, so the ID kept may differ from the one asked for.
  if (points::IsOpen()) {
    CPntNames names;
    names.SetMaxNameLen(32);
    while (points::NameExists(id)) names.IncrementName(id);
  }
  m_strNextPointId = id;
  if (m_pTopoBar) m_pTopoBar->SetPointId(id, noRefresh);
}

// The buffer must hold at least 33 characters, since the terminator is written at index 32.
void SurveyManager::GetNextPointId(wchar_t* out) {
  if (!out) return;
  std::wcsncpy(out, m_strNextPointId.GetString(), 32);
  out[32] = L'\0';
}

void SurveyManager::ResetNextPointId() {
  // Emptied first, because SetNextPointId falls back on this ID when it gets no name and would
  // otherwise carry on from the old one.
  m_strNextPointId.Empty();
  SetNextPointIdStr(CString(), 0);
}

// --- storing -------------------------------------------------------------------------------------------

StationCopy SurveyManager::CurrentStation() { return m_current.Station(); }

// The observation reduced from the current setup; false (with the setup message, nothing
// stored) when the setup is not ready or the instrument cannot reduce it.
int SurveyManager::ReducedPoint(const TSObservation& obs, PNT& pnt) {
  crds_initPnt(&pnt);
  // The order matters: the station is taken from m_current only once it is known to be ready. A
  // point without defined plane coordinates counts as a failed reduction.
  if (!IsStationReady() || !instrument::CalcPoint(obs, CurrentStation(), &pnt) || !crds_xyDefined(&pnt)) {
    Message(25989, 25990);
    return 0;
  }
  return 1;
}

// Reduces the observation, lets the surveyor confirm it in the store dialog, then writes the raw
// records. Both the reduction and the dialog can refuse, and 0 is returned before any record is
// written. An empty name means the next point ID.
int SurveyManager::StoreObservation(TSObservation& obs, int kind, CString name, PNT* stored, CgPoint** storedPoint) {
  OnUiThread();
  Seams& s = GetSeams();
  PNT pnt;
  if (!ReducedPoint(obs, pnt)) return 0;
  // The dialog gets the observation by pointer and may change its target height; the old value
  // shows afterwards whether the instrument must be given a new one.
  const double heightBefore = obs.TargetHeight;
  CString code;
  if (m_pTopoBar) m_pTopoBar->GetDescription(code);
  std::wcsncpy(pnt.code, code.GetString(), 65);
  if (name.IsEmpty()) name = m_strNextPointId;
  std::wcsncpy(pnt.name, name.GetString(), 32);
  // The surveyor chooses side shot (the store key) or traverse (the traverse key).
  const unsigned flags = ((kind == 2007 || kind == 2009) ? 0x111u : 0x11u) | points::kOfferTraverse;
  int traverse = 0;
  if (points::StoreWithDialog(&pnt, flags, &obs, CString(), &traverse) != 1) return 0;
  // Copied after the dialog, so the caller sees the point with the name and values it was stored
  // with.
  if (stored) *stored = pnt;
  if (storedPoint) *storedPoint = points::StoredPoint(pnt);
  m_pState->LastObsKind = kind;
  m_pState->LastObs = obs;
  // The offset details are written ahead of the shot they belong to, so the order of these writes
  // is the order in the raw file.
  if (kind >= 2006 && kind <= 2009) s.raw->WriteOffsetDetails(m_pState.get(), kind);
  if (kind == 2015) s.raw->WriteNote(host::Text(25985));
  const bool rounds = kind == 2005 && m_pMultiSetObsDlg;
  PNT occ = *m_current.GetOccupiedPnt();
  // A traverse shot saves both ends of the leg and the setup it was taken from. PrepareSetup uses
  // them to move up to the foresight, and CheckBacksightResiduals to compare the leg's heights
  // from both ends.
  if (traverse) {
    s.raw->WriteTraverse(occ, pnt, obs);
    TSC_STAT& st = *m_pState;
    st.TravSetupHI = host::MetresToJob(instrument::GetTargetHeight(4));
    st.TravSetupBsAzimuth = m_current.m_dBacksightAzimuth;
    st.TravSetupBsObs = m_current.m_backsightObs;
    if (PNT* bs = m_current.GetBacksightPnt()) st.TravSetupBsPnt = *bs;
    else crds_initPnt(&st.TravSetupBsPnt);
    st.TravOccupied = occ;
    st.TravForesight = pnt;
    st.TravForesightObs = obs;
    // A new leg is not yet closed, so closing points left from an earlier traverse are emptied.
    crds_initPnt(&st.TravClosingStation);
    crds_initPnt(&st.TravClosingPoint);
  } else {
    s.raw->WriteSideShot(occ, pnt, obs);
  }
  // The rounds come after the shot's own record, and only for a multi-set shot whose dialog
  // exists.
  if (rounds) m_pMultiSetObsDlg->StoreRounds(pnt);
  if (obs.TargetHeight != heightBefore && defined(obs.TargetHeight))
    instrument::SetTargetHeight(host::JobToMetres(obs.TargetHeight), instrument::TargetKind());
  // The store dialog refreshed the map as it closed; a followed camera moves after that.
  if (instrumentbar::IsMapFollow()) {
    map::CenterOn(pnt);
    map::RequestUpdate();
  }
  return 1;
}

// Builds one observation from two shots, one for the direction and one for the distance. The raw
// direction and distance go into m_pState before the store, because StoreObservation hands that
// state to the writer of the offset details.
int SurveyManager::StoreAngleOffset(const TSObservation& direction, const TSObservation& distance, int remoteHeight) {
  OnUiThread();
  TSObservation r;
  if (remoteHeight) {
    if (!RemoteHeightReduce(direction, distance, &r)) return 0;
    m_pState->OffsetZenith = direction.Zenith;
  } else {
    r = AngleOffsetReduce(direction, distance);
    m_pState->OffsetHorizAngle = direction.HorizAngle;
  }
  m_pState->OffsetObs = distance;
  return StoreObservation(r, remoteHeight ? 2007 : 2006, CString());
}

int SurveyManager::StoreDistanceOffset(TSObservation& obs, double dH, double dL, double dV) {
  OnUiThread();
  // The offsets are worked into obs itself, so the caller's observation is changed even if the
  // store is then refused.
  if (!TakeDistanceOffset(obs, dH, dL, dV)) return 0;
  return StoreObservation(obs, 2008, CString());
}

int SurveyManager::AcceptResection(CResection& resection) {
  OnUiThread();
  Seams& s = GetSeams();
  // An unsolved resection has no position to store.
  if (!resection.m_solved) return 0;
  PNT st;
  resection.GetStationPnt(&st);
  std::wcsncpy(st.name, m_strNextPointId.GetString(), 32);
  int traverse = 0;
  // The station is stored as a set-up's point: without the running code and line.
  if (points::StoreWithDialog(&st, 0x401, nullptr, CString(), &traverse) != 1) return 0;
  RawFileSeam& raw = *s.raw;
  raw.WriteNote(host::Text(24154));
  // The known points go to the raw file before the observations that refer to them. A job point is
  // read from the job; one without a job point uses the coordinates kept with the observation.
  for (ResectionObs* o = resection.GetFirstUsedPoint(); o; o = resection.GetNextUsedPoint()) {
    PNT p;
    crds_initPnt(&p);
    if (o->point) points::GetPnt(o->point, &p);
    else p.E = o->easting, p.N = o->northing, p.Z = o->elevation;
    std::wcsncpy(p.name, o->name.GetString(), 32);
    raw.WriteStorePoint(p);
  }
  // Set before the loop, because the line-of-sight records read the instrument height back from
  // the instrument.
  instrument::SetTargetHeight(host::JobToMetres(resection.instrumentHeight), 4);
  for (ResectionObs* o = resection.GetFirst(); o; o = resection.GetNext()) {
    // An observation taken out of both position and elevation had no part in the solution and is
    // not recorded.
    if (!o->useHorizontal && !o->useVertical) continue;
    raw.WriteNote(host::Text(o->useHorizontal ? 24155 : 24156) + host::Text(o->useVertical ? 24157 : 24158));
    raw.WriteLineOfSight(host::MetresToJob(instrument::GetTargetHeight(4)), o->observation.TargetHeight);
    raw.WriteResection(o->name, o->observation);
  }
  CString errors;
  errors.Format(host::Text(24159).GetString(), host::FormatDistance(resection.northingError).GetString(),
                host::FormatDistance(resection.eastingError).GetString());
  raw.WriteNote(errors);
  raw.WriteStorePoint(st);

  // Without a backsight the station is stored but no setup is made. The result is 1 in both cases,
  // and also if the surveyor then turns the setup down.
  if (ResectionObs* bs = resection.GetBacksight()) {
    SetupRecord record;
    record.m_nKind = 0;
    // Mode 2 keeps ApplySetup from setting the instrument's circle, so the backsight reading taken
    // during the resection stays valid.
    record.m_nCircleMode = 2;
    COrientate& o = record.m_orientate;
    o.SetOccupiedPoint(st.name);
    o.SetBacksightPoint(bs->name);
    o.m_dInstrumentHeight = resection.instrumentHeight;
    o.m_bHeight = 1;
    // Both points must be set by now, as the azimuth is worked out between them.
    o.UpdateBacksightAzimuth();
    o.m_bOriented = 1;
    TSObservation obs = bs->observation;
    // Enters at state 4, as if the backsight had just been shot: the surveyor still sees the
    // residuals and decides in the result dialog.
    StationSetup(4, &record, &obs);
  }
  return 1;
}

int SurveyManager::StoreLineIntersection(const LineRow rows[4]) {
  OnUiThread();
  Seams& s = GetSeams();
  if (!RequireStationSetup(1)) return 0;
  PNT p[4];
  // All four shots are reduced from the current setup; if one fails, nothing is stored.
  for (int i = 0; i < 4; ++i)
    if (!ReducedPoint(rows[i].obs, p[i])) return 0;
  PNT x;
  if (!TwoLineIntersection(p, &x)) {
    host::Message(host::Text(22887), host::Text(22907));
    return 0;
  }
  RawFileSeam& raw = *s.raw;
  std::vector<CString> notes{host::Text(22906)};
  for (int i = 0; i < 4; ++i) {
    const TSObservation& o = rows[i].obs;
    CString t;
    t.Format(L"HI%.3f,HR%.3f,AR%ls,ZE%ls,SD%.4f,--Pnt %d of Line %d", rows[i].instrumentHeight, o.TargetHeight,
             raw.FormatAngle(o.HorizAngle).GetString(), raw.FormatAngle(o.Zenith).GetString(), o.SlopeDist, i % 2 + 1,
             i / 2 + 1);
    notes.push_back(t);
  }
  return StoreComputedPoint(x, notes);
}

int SurveyManager::StoreComputedPoint(PNT& x, const std::vector<CString>& notes) {
  OnUiThread();
  Seams& s = GetSeams();
  std::wcsncpy(x.name, m_strNextPointId.GetString(), 32);
  int traverse = 0;
  if (points::StoreWithDialog(&x, 0x1, nullptr, CString(), &traverse) != 1) return 0;
  // The notes are written only after the store was accepted, and before the point they explain.
  for (const CString& n : notes) s.raw->WriteNote(n);
  s.raw->WriteStorePoint(x);
  return 1;
}

int SurveyManager::ProjectToPlane(TSObservation& obs) {
  OnUiThread();
  const PNT* occ = m_current.GetOccupiedPnt();
  if (!occ || !IsStationReady()) return 0;
  // The angle to add to a circle reading to get an azimuth. With a backsight azimuth of 90 and a
  // reading of 30 it is 60, so a shot reading 100 points along azimuth 160.
  const double orientation = m_current.m_dBacksightAzimuth - m_current.m_backsightObs.HorizAngle;
  return tw::measure::ProjectToPlane(m_pState->PlanePoint1, m_pState->PlanePoint2, *occ, orientation, &obs);
}

// Stores a shot without a dialog for fast work. Checks that can refuse it therefore come before
// StorePoint, and the code and feature are taken from the topo bar as they stand.
int SurveyManager::StoreSideShot(TSObservation& obs) {
  OnUiThread();
  Seams& s = GetSeams();
  PNT pnt;
  if (!ReducedPoint(obs, pnt)) return 0;
  const CString name = m_strNextPointId;
  std::wcsncpy(pnt.name, name.GetString(), 32);
  if (!points::AlphaNumericIds()) {
    // Read as a floating-point number, so a name of up to 32 digits cannot overflow and is still
    // found to be out of range.
    const double number = std::trunc(std::wcstod(name.GetString(), nullptr));
    const int lo = points::PointIdRangeMin(), hi = points::PointIdRangeMax();
    if (number < lo || number > hi) {
      CString text;
      text.Format(host::Text(25986).GetString(), name.GetString(), lo, hi);
      host::Message(host::Text(25987), text);
      return 0;
    }
  }
  CString code;
  FEATURE_CONTROL* feature = nullptr;
  if (m_pTopoBar) {
    m_pTopoBar->GetDescription(code);
    feature = m_pTopoBar->FindFeature();
  }
  std::wcsncpy(pnt.code, code.GetString(), 65);
  if (const int figure = s.figures->CurrentFigure()) m_pState->FigureNumber = static_cast<std::int16_t>(figure);
  const int line = host::LineworkMode();
  const int dtm = feature && feature->surfaceFlag ? 2 : 12;
  if (points::StorePoint(&pnt, 1, 1, crds_roleMeas(), dtm, 0, 0, line, 1) != 1) return 0;
  // Done after the store, so that the search for the next free name starts from one that is now
  // taken.
  SetNextPointIdStr(pnt.name, 0);
  if (line == 2332 || line == 2333 || line == 2334) {
    // AddPoint returns the figure the point went to, and that figure becomes the current one for
    // the next shot; 0 leaves the current figure alone.
    if (const int figure = s.figures->AddPoint(&pnt, line, feature, s.figures->CurrentFigure())) {
      m_pState->FigureNumber = static_cast<std::int16_t>(figure);
      s.figures->SetCurrentFigure(figure);
    }
    // Mode 2334 holds for a single point; the next shot goes on in mode 2332.
    if (line == 2334) host::SetLineworkMode(2332);
  }
  s.raw->WriteSideShot(*m_current.GetOccupiedPnt(), pnt, obs);
  if (instrumentbar::IsMapFollow()) map::CenterOn(pnt);
  // No dialog closed over the map: refresh it, or the new point shows only with the next
  // refresh something else asks for. Shots come every second or two: the refresh waits for
  // the message loop, so the store returns at once.
  map::RequestUpdate();
  return 1;
}

// --- station setup -------------------------------------------------------------------------------------

void SurveyManager::PrepareSetup(int multiSet, CgPoint* occupied, CgPoint* backsight) {
  // Without a connected instrument the dialog does not open and m_setup stays as it was.
  if (!instrument::IsConnected()) {
    Message(25954, 25944);
    return;
  }
  COrientate& o = m_setup.m_orientate;
  // Starts from an empty setup, so nothing from an abandoned one carries over; what is still
  // useful is then taken from m_current.
  o.Clear();
  o.m_pOccupied = occupied;
  o.m_pBacksight = backsight;
  o.m_dInstrumentHeight = 0.0;
  o.m_bHeight = 1;
  o.m_dBacksightAzimuth = 0.0;
  o.m_bOriented = 1;
  // Kind 1 stands for a backsight by azimuth alone; it turns to 0 below as soon as there is a
  // backsight point.
  m_setup.m_nKind = 1;
  m_setup.m_bReciprocalValid = 0;
  // Without a given station the present one is offered again, with its azimuth and the
  // instrument's own height changed to job units.
  if (!occupied && m_current.m_pOccupied) {
    o.m_pOccupied = m_current.m_pOccupied;
    const double hi = instrument::GetTargetHeight(4);
    if (defined(hi)) o.m_dInstrumentHeight = host::MetresToJob(hi);
    o.m_dBacksightAzimuth = m_current.m_dBacksightAzimuth;
  }
  if (backsight) {
    m_setup.m_nKind = 0;
  } else if (m_current.m_pBacksight) {
    o.m_pBacksight = m_current.m_pBacksight;
    m_setup.m_nKind = 0;
  }
  // Moving up a traverse: the last foresight becomes the station, the last station its backsight.
  CgPoint* travOcc = points::Lookup(m_pState->TravOccupied.name);
  CgPoint* travFs = points::Lookup(m_pState->TravForesight.name);
  if (o.m_pOccupied && travOcc && travFs) {
    PNT occ{};
    points::GetPnt(o.m_pOccupied, &occ);
    // Example: a traverse shot from point 1 to point 2 was the last one. The next setup starts
    // with 1, which matches the traverse station, so it becomes station 2 with backsight 1. A
    // station already chosen as 2 does not match and is left alone.
    if (Same(occ.name, m_pState->TravOccupied.name)) {
      m_setup.m_nKind = 0;
      o.m_pOccupied = travFs;
      o.m_pBacksight = travOcc;
    }
  }
  map::ClearNavigation();
  ShowSetupDialog(multiSet);
}

void SurveyManager::ShowSetupDialog(int multiSet) {
  // The dialog is made once and reused; it works on its own record, which StationSetup fetches in
  // state 2.
  if (!m_pSetupDlg) m_pSetupDlg = std::make_unique<COrientateSetupDlg>();
  m_pSetupDlg->SetRecord(m_setup);
  m_pSetupDlg->m_bMultiSet = multiSet;
  m_pSetupDlg->ShowModeless(1);
}

int SurveyManager::RunResultDialog(SetupRecord& record) {
  COrientateResultDlg dlg;
  dlg.SetRecord(record);
  const int r = static_cast<int>(dlg.DoModal());
  // The record is taken back whatever button closed the dialog, so the caller passes a copy if it
  // may have to drop the changes.
  record = dlg.GetRecord();
  return r;
}

void SurveyManager::StationSetup(int state, SetupRecord* record, TSObservation* backsightObs, CgPoint* occupied,
                                 CgPoint* backsight) {
  OnUiThread();
  // States 0 and 1 open the setup dialog, 1 for a multi-set. State 2 closes it and waits in mode
  // 18 for the backsight shot, 3 gives the setup up, and 4 takes the shot and asks for the
  // decision.
  switch (state) {
    case 0:
    case 1: PrepareSetup(state == 1, occupied, backsight); break;
    case 2:
      if (m_pSetupDlg) {
        // The record is read before the window is destroyed.
        m_setup = m_pSetupDlg->GetRecord();
        if (m_pSetupDlg->GetSafeHwnd()) m_pSetupDlg->DestroyWindow();
      }
      DrawSetup(&m_setup.m_orientate);
      map::SetMessage(host::Text(25953));
      map::ClearNavigation();
      instrumentbar::SetMode(18);
      break;
    case 3:
      if (m_pSetupDlg && m_pSetupDlg->GetSafeHwnd()) m_pSetupDlg->DestroyWindow();
      DrawSetup(nullptr);
      map::SetMessage(CString());
      map::ClearNavigation();
      break;
    case 4: {
      map::SetMessage(CString());
      map::ClearNavigation();
      instrumentbar::ReturnToPersistentMode();
      if (backsightObs) {
        // A resection brings its own record; a normal setup goes on with the one kept since state
        // 2.
        if (record) m_setup = *record;
        m_setup.m_orientate.m_backsightObs = *backsightObs;
        m_setup.m_orientate.m_bBacksight = 1;
        // Must run before the dialog opens, since the residuals travel in the record the surveyor
        // judges.
        CheckBacksightResiduals(m_setup);
        // The dialog edits a copy, so giving up leaves m_setup without those edits. Answer 1
        // applies the setup, 2 gives it up, and any other measures the backsight again.
        SetupRecord copy = m_setup;
        const int answer = RunResultDialog(copy);
        if (answer == 1) {
          m_setup = copy;
          ApplySetup();
        } else if (answer == 2) {
          StationSetup(3);
        } else {
          m_setup = copy;
          StationSetup(2);
          return;  // the setup in progress stays drawn while the backsight is measured again
        }
      }
      DrawSetup(nullptr);
      break;
    }
    default: break;
  }
}

// Compares the measured backsight with the coordinates of both points. What cannot be worked out
// stays undefined, so readers must test each value with defined().
void SurveyManager::CheckBacksightResiduals(SetupRecord& r) {
  // Cleared first, so that results of an earlier shot cannot pass for those of this one.
  r.m_dComputedDistance = r.m_dDistanceResidual = r.m_dMeasuredElevation = r.m_dElevationResidual =
      r.m_dHeightDifference = kNull;
  COrientate& o = r.m_orientate;
  PNT* occ = o.GetOccupiedPnt();
  PNT* bs = o.GetBacksightPnt();
  if (!occ || !bs) return;
  const TSObservation& obs = o.m_backsightObs;
  const double d = dist(occ, bs);
  if (HasDistance(obs)) {
    r.m_dComputedDistance = d;
    // Measured minus computed: a measured 100.012 against 100.000 from the coordinates gives
    // +0.012.
    r.m_dDistanceResidual = hdist(&obs) - d;
  }
  // Heights in face 1: the zenith of a face-2 reading is turned over first.
  double zenith = obs.Zenith;
  // A zenith of 265 becomes 95.
  if (defined(zenith) && zenith > 180.0) zenith = 360.0 - zenith;
  double v = kNull;
  // Without a measured distance the height difference comes from the coordinates' distance: 100 m
  // at zenith 95 gives 100 / tan 95 = -8.749. The tangent is tested because straight up or down
  // would divide by zero.
  if (HasDistance(obs)) v = vdist(&obs);
  else if (defined(zenith) && std::fabs(std::tan(zenith * kCalcDegToRad)) > 1e-12)
    v = d / std::tan(zenith * kCalcDegToRad);
  const double th = defined(obs.TargetHeight) ? obs.TargetHeight : 0.0;
  if (!defined(v) || !defined(occ->Z)) return;
  // Ground to ground: instrument height 1.600, vertical -8.749 and target height 1.500 give
  // -8.649. From a station at 50.000 the measured elevation is then 41.351.
  r.m_dHeightDifference = o.m_dInstrumentHeight + v - th;
  r.m_dMeasuredElevation = occ->Z + r.m_dHeightDifference;
  if (defined(bs->Z)) r.m_dElevationResidual = r.m_dMeasuredElevation - bs->Z;
  // The station now occupied was the last traverse foresight: the foresight recomputed from
  // both ends.
  if (Same(occ->name, m_pState->TravForesight.name) && defined(r.m_dElevationResidual)) {
    const TSObservation& fs = m_pState->TravForesightObs;
    // Taking off half the residual gives the mean of the measured height difference and the one
    // from the coordinates. With -2.00 measured and a residual of 0.04 the mean is -2.02. For a
    // foresight with target height 1.5 and instrument height 1.6, h is -0.1 + 2.02 = 1.92.
    const double h = (fs.TargetHeight - m_pState->TravSetupHI) - (r.m_dHeightDifference - 0.5 * r.m_dElevationResidual);
    r.m_reciprocalObs.SlopeDist = std::hypot(d, h);
    // Measured from the vertical, so a level line gives 90; d = 100 and h = 1.92 give about 88.9.
    r.m_reciprocalObs.Zenith = std::atan2(d, h) / kCalcDegToRad;
    r.m_reciprocalObs.HorizAngle = fs.HorizAngle;
    r.m_reciprocalObs.TargetHeight = fs.TargetHeight;
    r.m_bReciprocalValid = 1;
  }
}

void SurveyManager::PrepareBacksightShot() {
  // Reset each time, so a lock noted for an earlier backsight does not start a search after this
  // one.
  m_nLockMemory = 0;
  if (instrument::KeepsLockOnBacksight()) return;
  if (instrument::PrismLocked()) {
    m_nLockMemory = 1;
    instrument::SetLock(0);
  }
}

int SurveyManager::ApplySetup() {
  OnUiThread();
  Seams& s = GetSeams();
  COrientate& o = m_setup.m_orientate;
  TSObservation& bsObs = o.m_backsightObs;
  int applied = 1;
  // The circle is set only on an instrument of type 2 that can do so, and not in circle mode 2,
  // where the reading stays as measured.
  if (instrument::CanSetHorizontalAngle() && m_setup.m_nCircleMode != 2 && host::InstrumentType() == 2) {
    TSObservation now{kNull, kNull, kNull, kNull};
    // An undefined angle counts as off, so a missing reading never passes as a match.
    auto off = [](double a, double b) {
      return !defined(a) || !defined(b) || std::fabs(difazm(a, b)) >= kCircleTolerance;
    };
    if (!instrument::ReadAngles(now)) {
      Message(25954, 25957);
      applied = 0;
    } else if (off(now.HorizAngle, bsObs.HorizAngle)) {
      Message(25954, 25956);
      applied = 0;
    } else {
      // Mode 0 puts the azimuth itself on the circle, mode 1 puts zero. For a backsight azimuth of
      // 90, the reading becomes 90 or 0, and the backsight observation takes the same value so
      // that azimuth minus reading still fits the circle.
      const double value = m_setup.m_nCircleMode == 0 ? o.m_dBacksightAzimuth : 0.0;
      if (instrument::SetHorizontalAngle(value)) {
        bsObs.HorizAngle = value;
      } else {
        // A reported failure is checked against the circle itself: if it shows the wanted value
        // after all, the reading is used and the setup goes on.
        TSObservation again{kNull, kNull, kNull, kNull};
        if (!instrument::ReadAngles(again) || off(again.HorizAngle, value)) {
          Message(25954, 25955);
          applied = 0;
        } else {
          bsObs.HorizAngle = again.HorizAngle;
        }
      }
      o.m_bBacksight = 1;
    }
  }
  if (applied) {
    // A face-2 shot is turned over to face 1: a reading of 200 with zenith 265 becomes 20 and 95.
    if (defined(bsObs.Zenith) && bsObs.Zenith > 180.0) {
      bsObs.HorizAngle = normang(bsObs.HorizAngle - 180.0);
      bsObs.Zenith = normang(360.0 - bsObs.Zenith);
      o.m_bBacksight = 1;
    }
    instrument::SetTargetHeight(host::JobToMetres(o.m_dInstrumentHeight), 4);
    m_pState->LastObs = bsObs;
    // From here on shots reduce from the new setup. A failed circle check does not get here and
    // leaves the former setup in force.
    m_current = o;
    m_current.m_bOriented = m_current.m_bBacksight = m_current.m_bHeight = 1;
    s.raw->WriteNote(host::Text(15101));
    if (PNT* occ = m_current.GetOccupiedPnt())
      s.raw->WriteStationSetup(o.m_dInstrumentHeight, *occ, m_current.GetBacksightPnt(), m_current.m_dBacksightAzimuth,
                               m_current.m_backsightObs);
    int storedBacksight = 0;
    // Only a backsight by azimuth alone that was measured with a distance can give a new point,
    // and the surveyor is asked first.
    if (m_setup.m_nKind == 1 && HasDistance(bsObs) && host::AskYesNo(host::Text(25954), host::Text(26009)))
      storedBacksight = StoreBacksightPoint();
    WriteSetupNotes(storedBacksight);
    if (m_nLockMemory == 1) instrument::SearchPrism();
    SetupChanged();
  }
  // The bar leaves the setup mode even if the setup was refused.
  instrumentbar::SetMode(m_nDefaultMeasureMode);
  return applied;
}

// Puts a saved setup back without dialogs, circle setting or raw records. It is built aside and
// copied to m_current only when complete: a missing station, a named backsight not found, or an
// undefined reading or height returns 0 and leaves the present setup. An empty backsight name is
// allowed and means azimuth only.
int SurveyManager::RestoreSetup(const CString& occupied, const CString& backsight, double backsightAzimuth,
                                const TSObservation& backsightObs, double instrumentHeight) {
  OnUiThread();
  COrientate o;
  o.SetOccupiedPoint(occupied);
  if (!backsight.IsEmpty()) o.SetBacksightPoint(backsight);
  if (!o.m_pOccupied || (!backsight.IsEmpty() && !o.m_pBacksight) || !defined(backsightObs.HorizAngle) ||
      !defined(instrumentHeight))
    return 0;
  o.m_dBacksightAzimuth = backsightAzimuth;
  o.m_backsightObs = backsightObs;
  o.m_dInstrumentHeight = instrumentHeight;
  o.m_bOriented = o.m_bBacksight = o.m_bHeight = 1;
  m_current = o;
  m_pState->LastObs = backsightObs;
  // The instrument measures with the setup's height, as after the setup itself.
  instrument::SetTargetHeight(host::JobToMetres(instrumentHeight), 4);
  DrawSetup(nullptr);
  SetupChanged();
  return 1;
}

int SurveyManager::StoreBacksightPoint() {
  Seams& s = GetSeams();
  TSObservation obs = m_current.m_backsightObs;
  PNT pnt;
  crds_initPnt(&pnt);
  // Reduces from m_current, so ApplySetup has to have copied the new setup there already.
  if (!instrument::CalcPoint(obs, CurrentStation(), &pnt)) return 0;
  std::wcsncpy(pnt.name, m_strNextPointId.GetString(), 32);
  int traverse = 0;
  if (points::StoreWithDialog(&pnt, 0x411, &obs, host::Text(25958), &traverse) != 1) return 0;
  // Both records get the point: later shots use m_current, while WriteSetupNotes looks in m_setup.
  m_setup.m_orientate.SetBacksightPoint(pnt.name);
  m_current.SetBacksightPoint(pnt.name);
  m_current.m_backsightObs = obs;
  m_current.m_bBacksight = 1;
  PNT occ = *m_current.GetOccupiedPnt();
  s.raw->WriteSideShot(occ, pnt, obs);
  // The station is recorded a second time, now with the backsight point that the side shot before
  // it brought into the raw file.
  s.raw->WriteStationSetup(m_current.m_dInstrumentHeight, occ, m_current.GetBacksightPnt(),
                           m_current.m_dBacksightAzimuth, m_current.m_backsightObs);
  if (defined(obs.TargetHeight))
    instrument::SetTargetHeight(host::JobToMetres(obs.TargetHeight), instrument::TargetKind());
  return 1;
}

void SurveyManager::WriteSetupNotes(int storedBacksight) {
  RawFileSeam& raw = *GetSeams().raw;
  const TSObservation& obs = m_current.m_backsightObs;
  raw.WriteNote(host::Text(25959));
  CString note = host::Text(25965) + host::Text(25960) + host::FormatAngle(obs.HorizAngle) + host::Text(25961) +
                 host::FormatAngle(obs.Zenith);
  if (HasDistance(obs))
    note +=
        host::Text(25962) + host::FormatDistance(obs.SlopeDist) + host::Text(25963) + host::FormatDistance(hdist(&obs));
  note += host::Text(25964) + host::FormatDistance(obs.TargetHeight);
  raw.WriteNote(note);
  // storedBacksight is asked first, because a point just stored is also set in m_setup and would
  // otherwise be noted as one known beforehand.
  raw.WriteNote(host::Text(25969) +
                host::Text(storedBacksight ? 25966 : (m_setup.m_orientate.m_pBacksight ? 25968 : 25967)));
  // Defined only if both points were known and a distance was measured, as CheckBacksightResiduals
  // left it.
  if (defined(m_setup.m_dComputedDistance)) {
    raw.WriteNote(host::Text(25970) + host::FormatDistance(m_setup.m_dComputedDistance));
    raw.WriteNote(host::Text(25971) + host::FormatDistance(m_setup.m_dDistanceResidual));
  }
  // The height check needs a measured distance, as the result dialog shows it.
  if (HasDistance(obs) && defined(m_setup.m_dMeasuredElevation)) {
    raw.WriteNote(host::Text(25972) + host::FormatDistance(m_setup.m_dMeasuredElevation));
    raw.WriteNote(host::Text(25973) + host::FormatDistance(m_setup.m_dElevationResidual));
  }
}
