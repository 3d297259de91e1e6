/*
 * Holds the state of a station setup and turns it into the form used for reducing observations.
 * Points are kept as pointers into the job and copied into PNT members on request, so a caller
 * works with a fresh copy. Azimuths are stored in the job's display convention and turned into
 * grid azimuths only when Station builds its copy.
 */
#include "app/measure/Orientate.h"
#include "app/measure/JobPointsCalls.h"

#include "app/measure/HostCalls.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {
constexpr TSObservation kNoObs{kNull, kNull, kNull, kNull};

double DisplayAzimuth(double grid) { return host::SouthAzimuth() ? normang(grid + 180.0) : grid; }
}  // namespace

// The inverse of DisplayAzimuth: in a south azimuth job grid 30 is shown as 210, and 210 comes
// back as 30.
double GridAzimuth(double displayAzimuth) {
  return host::SouthAzimuth() ? normang(displayAzimuth - 180.0) : displayAzimuth;
}

COrientate::COrientate() : m_backsightObs(kNoObs) {
  crds_initPnt(&m_occupiedPnt);
  crds_initPnt(&m_backsightPnt);
}

void COrientate::Clear() {
  m_pOccupied = m_pBacksight = nullptr;
  m_bOriented = m_bBacksight = m_bHeight = 0;
}

void COrientate::SetOccupiedPoint(CString name) { m_pOccupied = points::Lookup(name); }
void COrientate::SetBacksightPoint(CString name) { m_pBacksight = points::Lookup(name); }

PNT* COrientate::GetOccupiedPnt() {
  if (!m_pOccupied) return nullptr;
  points::GetPnt(m_pOccupied, &m_occupiedPnt);
  return &m_occupiedPnt;
}

PNT* COrientate::GetBacksightPnt() {
  if (!m_pBacksight) return nullptr;
  points::GetPnt(m_pBacksight, &m_backsightPnt);
  return &m_backsightPnt;
}

// Without both points the stored azimuth stays, which preserves one that was typed in.
void COrientate::UpdateBacksightAzimuth() {
  if (!m_pOccupied || !m_pBacksight) return;
  PNT* o = GetOccupiedPnt();
  PNT* b = GetBacksightPnt();
  m_dBacksightAzimuth = DisplayAzimuth(azm(o, b));
}

int COrientate::IsReady(int backsightRequired) {
  if (!m_pOccupied || m_bOriented != 1 || m_bHeight != 1) return 0;
  if (backsightRequired == 1 && m_bBacksight != 1) return 0;
  UpdateBacksightAzimuth();
  return 1;
}

StationCopy COrientate::Station() {
  StationCopy s;
  if (PNT* o = GetOccupiedPnt()) s.occupied = *o;
  s.backsightAzimuth = GridAzimuth(m_dBacksightAzimuth);
  s.backsightHz = m_backsightObs.HorizAngle;
  s.instrumentHeight = m_dInstrumentHeight;
  return s;
}

SetupRecord::SetupRecord() : m_reciprocalObs(kNoObs) {}
