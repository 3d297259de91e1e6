// The survey manager's side of the reference line (mode 28), trilateration (mode 15) and
// occupy by room (mode 19): each starts its dialog, and the two set-up modes make their
// station the current setup.
#include <cassert>
#include <cwchar>

#include "app/measure/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/MeasureCalc.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/OccupyRoomDlg.h"
#include "app/measure/ReferenceLineDlg.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/TrilaterationDlg.h"
#include "app/measure/MainFrameCalls.h"
#include "platform/framework/Wnd.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

CReferenceLineDlg* SurveyManager::ReferenceLineDlg() { return Made(m_pReferenceLineDlg); }
CTrilaterationDlg* SurveyManager::TrilaterationDlg() { return Made(m_pTrilaterationDlg); }
COccupyRoomDlg* SurveyManager::OccupyRoomDlg() { return Made(m_pOccupyRoomDlg); }

// --- reference line ---------------------------------------------------------------------------------------

int SurveyManager::StartReferenceLine() {
  assert(tw::IsUiThread());
  CReferenceLineDlg& dlg = *ReferenceLineDlg();
  dlg.ShowModeless(1);
  dlg.Reset();
  instrumentbar::SetMode(28);
  return 1;
}

// Turns a solved reference line into the current setup. Everything is prepared in a local setup,
// and m_current is replaced only after all five points are stored, so an unsolved line or a
// refused point returns 0 with the old setup still in force.
int SurveyManager::ApplyReferenceLine(const ReferenceLine& line) {
  assert(tw::IsUiThread());
  if (!line.stationSolved) return 0;
  Seams& s = GetSeams();
  COrientate setup = m_current;
  setup.Clear();
  // The circle reading to A serves as the azimuth only until UpdateBacksightAzimuth below, which
  // needs both point names to be set.
  setup.m_dBacksightAzimuth = line.obsA.HorizAngle;
  setup.m_bOriented = 1;
  setup.m_backsightObs = line.obsA;
  setup.m_bBacksight = 1;
  setup.m_dInstrumentHeight = line.instrumentHeight;
  setup.m_bHeight = 1;
  // The order matters: index 0 becomes the occupied point and index 1 the backsight in the loop
  // below.
  const PNT* order[5] = {&line.S, &line.A, &line.C, &line.D, &line.B};
  for (int i = 0; i < 5; ++i) {
    // The line is const, so each point is copied before it gets an ID and loses its owner.
    PNT rec = *order[i];
    rec.owner = nullptr;
    GetNextPointId(rec.name);
    if (points::StorePoint(&rec, 0, 1, crds_roleCalcd(), crds_dtmNull(), 0, 0, 0, 1) != 1) return 0;
    // The ID is reported back only once the point is stored, so a refused point does not reach
    // this call.
    SetNextPointId(rec.name, 0);
    if (i == 0) setup.SetOccupiedPoint(rec.name);
    if (i == 1) setup.SetBacksightPoint(rec.name);
  }
  // The azimuth from the stored station to A.
  setup.UpdateBacksightAzimuth();
  m_current = setup;
  const PNT* occ = m_current.GetOccupiedPnt();
  const PNT* bs = m_current.GetBacksightPnt();
  // The raw record needs the occupied point's coordinates, so it is skipped when the lookup finds
  // none.
  if (occ)
    s.raw->WriteStationSetup(m_current.m_dInstrumentHeight, *occ, bs, m_current.m_dBacksightAzimuth,
                             m_current.m_backsightObs);
  DrawSetup(nullptr);
  SetupChanged();
  return 1;
}

// --- trilateration ------------------------------------------------------------------------------------------

int SurveyManager::StartTrilateration() {
  assert(tw::IsUiThread());
  CTrilaterationDlg& dlg = *TrilaterationDlg();
  dlg.ShowModeless(1);
  dlg.Reset();
  instrumentbar::SetMode(15);
  return 1;
}

// --- occupy by room -----------------------------------------------------------------------------------------

int SurveyManager::RunOccupyRoom() {
  COccupyRoomDlg& dlg = *OccupyRoomDlg();
  // Starting from IDCANCEL makes a refusal to replace the setup take the same path as cancelling
  // the dialog.
  INT_PTR r = IDCANCEL;
  if (dlg.AskToReplaceSetup()) r = dlg.DoModal();
  mainframe::ShowMain();
  // This result means a sighting is wanted, so the instrument bar keeps its mode and
  // OccupyRoomShot can take the reading. Any other result ends the mode.
  if (r == COccupyRoomDlg::kMeasureResult) return 1;
  instrumentbar::ReturnToPersistentMode();
  return 0;
}

int SurveyManager::StartOccupyRoom() {
  assert(tw::IsUiThread());
  OccupyRoomDlg()->Start(nullptr, 1);
  return RunOccupyRoom();
}

int SurveyManager::OccupyRoomShot(const TSObservation& obs) {
  assert(tw::IsUiThread());
  const int r = OccupyRoomDlg()->Start(&obs, 0);
  // Only a result of 1 opens the dialog again; other values go straight back to the caller.
  return r != 1 ? r : RunOccupyRoom();
}

// Stores the room station and makes it the current setup. The station comes by value because its
// owner and name are changed here. obs[0] is the sighting to the origin and obs[1] the one to the
// baseline, and the order of the labels below depends on that.
int SurveyManager::ApplyRoomStation(PNT station, const PNT& origin, const TSObservation obs[2], double instrumentHeight,
                                    int direction) {
  assert(tw::IsUiThread());
  Seams& s = GetSeams();
  station.owner = nullptr;
  GetNextPointId(station.name);
  int traverse = 0;
  // The store comes before any change to m_current, so a refused or cancelled point leaves the old
  // setup whole. It receives the station's address, so the name is used only afterwards.
  if (points::StoreWithDialog(&station, 0x401, nullptr, host::Text(23334), &traverse) != 1) return 0;
  // The instrument takes metres, while m_current and the raw notes keep the height in job units.
  instrument::SetTargetHeight(host::JobToMetres(instrumentHeight), 4);
  m_current.Clear();
  m_current.SetOccupiedPoint(station.name);
  // The azimuth runs from the new station to the origin, matching obs[0] as the backsight reading.
  m_current.m_dBacksightAzimuth = azm(&station, &origin);
  m_current.m_bOriented = 1;
  m_current.m_backsightObs = obs[0];
  m_current.m_bBacksight = 1;
  m_current.m_dInstrumentHeight = instrumentHeight;
  m_current.m_bHeight = 1;
  RawFileSeam& raw = *s.raw;
  raw.WriteNote(host::Text(23335));
  // direction is an offset into consecutive texts: 0 gives text 23325 and 2 gives 23327.
  raw.WriteNote(host::Text(23336) + host::Text(23325 + direction));
  CString t;
  t.Format(L"N %.4f,E %.4f,EL%.4f,--Origin Pnt", origin.N, origin.E, origin.Z);
  raw.WriteNote(t);
  const wchar_t* labels[2] = {L"Pnt for Origin", L"Pnt on Baseline"};
  for (int i = 0; i < 2; ++i) {
    // A height of 1.5 and a slope distance of 12.34 are written as HI1.500 and SD12.3400. The two
    // angles are already text from FormatAngle, hence %ls.
    t.Format(L"HI%.3f,HR%.3f,AR%ls,ZE%ls,SD%.4f,--%ls", instrumentHeight, obs[i].TargetHeight,
             raw.FormatAngle(obs[i].HorizAngle).GetString(), raw.FormatAngle(obs[i].Zenith).GetString(),
             obs[i].SlopeDist, labels[i]);
    raw.WriteNote(t);
  }
  const PNT* occ = m_current.GetOccupiedPnt();
  // No backsight point was set in this setup, so null is passed and the azimuth alone carries the
  // orientation. If the stored point cannot be looked up, the local copy is written instead.
  raw.WriteStationSetup(instrumentHeight, occ ? *occ : station, nullptr, m_current.m_dBacksightAzimuth,
                        m_current.m_backsightObs);
  DrawSetup(nullptr);
  SetupChanged();
  return 1;
}
