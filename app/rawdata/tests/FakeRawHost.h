/*
 * Stands in for the job behind the raw file code, keeping everything in memory. Settings and
 * answers are public fields that a test sets before the call, and the getters hand them back
 * unchanged. Calls that would change the job or draw are recorded in other fields, as counters,
 * lists or the last value, for the test to check afterwards. Points live in one map shared by the
 * store, get and delete calls, so a point stored by the code under test can be read back by name.
 */
#pragma once
// A job for the raw file's tests: points in a map, a survey state, a fixed clock, and the
// converter and transformation as plain functions the test may set.

#include <functional>
#include <map>
#include <vector>

#include "app/rawdata/RawHost.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

namespace tw::rawdata::testing {

class FakeRawHost : public RawHost {
 public:
  // Runs after the field initializers, so the survey state is zeroed first and then given its
  // proper starting values.
  FakeRawHost() { svstate_init(&state); }

  int TimeStampOn() override { return timeStamp; }
  int EpRecordOn() override { return epRecord; }
  int AngleUnit() override { return angleUnit; }
  CString JobName() override { return jobName; }
  CString ProgramNameAndVersion() override { return L"Varnel Layout 2.1.3.4"; }
  // The same time on every call, so stamped records can be compared as exact text.
  RawTime Now() override { return RawTime{2026, 3, 7, 9, 5, 2}; }
  bool IsPlaceholderCode(const CString& code) override { return code == L"<no code>"; }
  double InstrumentPpm() override { return ppm; }
  double PrismConstant() override { return prismConst; }
  double InstrumentHeight() override { return hi; }
  void Trace(const CString& line) override { traces.push_back(line); }
  // Without a setup the four outputs are left untouched, so a caller must look at the result
  // first.
  bool CurrentSetup(PNT& occ, PNT& bs, double& az, TSObservation& obs) override {
    if (!hasSetup) return false;
    occ = setupOcc, bs = setupBs, az = setupAz, obs = setupObs;
    return true;
  }
  // The setup is recorded even when restoreTaken makes the answer a refusal.
  bool RestoreSetup(const RawSetup& setup) override {
    restored.push_back(setup);
    return restoreTaken;
  }
  TSC_STAT* State() override { return &state; }
  // Hands out a copy; changing it does not alter the job until it is stored again. An unknown name
  // leaves the output as it was.
  bool GetPoint(const CString& name, PNT& out) override {
    auto it = points.find(name);
    if (it == points.end()) return false;
    out = it->second;
    return true;
  }
  // A second point of the same name replaces the first without asking.
  bool StorePoint(const PNT& p) override {
    points[CString(p.name)] = p;
    return true;
  }
  bool DeletePoint(const CString& name) override { return points.erase(name) > 0; }
  int AlphaNumericIds() override { return alphaNumeric; }
  int PointIdRangeMin() override { return rangeMin; }
  void SetNextPointId(const CString& name) override { nextId = name; }
  // Group and zone are joined with a bar, so one comparison checks both.
  void SetCoordSystem(const CString& group, const CString& zone) override { coordSystem = group + L"|" + zone; }
  void SetGeoidName(const CString& name) override { geoid = name; }
  void LoadJobSystem() override { ++systemLoads; }
  // An unset converter means no conversion is possible; calling an empty std::function would
  // throw.
  bool GeodeticToGrid(double lat, double lon, double h, double& n, double& e, double& z) override {
    if (!converter) return false;
    return converter(lat, lon, h, n, e, z);
  }
  void SetPairUse(const CString& name, int use) override { pairUse[name] = use; }
  void SetPairLocal(const CString& name, double n, double e, double z) override { pairLocal[name] = {n, e, z}; }
  void ResetTraverseState() override { ++traverseResets; }
  void StartTraverseAt(const PNT& occ, const PNT* bs) override { ++traverseStarts, (void)occ, (void)bs; }
  void AddTraverseStation(const PNT& p, int kind) override { traverseStations.push_back(CString(p.name)), (void)kind; }
  // Drops the lines drawn so far but counts the call, so a clear followed by new drawing can still
  // be seen.
  void ClearSightLines() override { sightLines.clear(), ++sightLineClears; }
  void DrawSightLine(const PNT& from, const PNT& to) override { sightLines.push_back({from, to}); }

  int timeStamp = 0, epRecord = 0, angleUnit = 0, alphaNumeric = 0, rangeMin = 1;
  CString jobName = L"JOB1";
  double ppm = 0.0, prismConst = 0.0, hi = 1.5;
  bool hasSetup = false;
  PNT setupOcc{}, setupBs{};
  double setupAz = 0.0;
  TSObservation setupObs{};
  TSC_STAT state{};
  std::map<CString, PNT> points;
  std::vector<CString> traces;
  CString nextId, coordSystem, geoid;
  int systemLoads = 0, traverseResets = 0, traverseStarts = 0, sightLineClears = 0;
  std::vector<CString> traverseStations;
  std::map<CString, int> pairUse;
  std::map<CString, std::vector<double>> pairLocal;
  std::vector<std::pair<PNT, PNT>> sightLines;
  std::function<bool(double, double, double, double&, double&, double&)> converter;
  std::vector<RawSetup> restored;  // the setups handed back, in order
  bool restoreTaken = true;
};

// The init call gives the fields not set here defined values. Names must stay under 32 characters
// and codes under 65, as wcsncpy adds no terminator when the text fills the count.
inline PNT MakePnt(const wchar_t* name, double n, double e, double z, const wchar_t* code = L"") {
  PNT p;
  crds_initPnt(&p);
  wcsncpy(p.name, name, 32);
  wcsncpy(p.code, code, 65);
  p.N = n, p.E = e, p.Z = z;
  return p;
}

}  // namespace tw::rawdata::testing
