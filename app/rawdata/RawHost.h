#pragma once
// What the raw observation file asks of the program around it: the switches and job units it
// writes by, the job's points it replays into, the station setup and traverse state of the
// survey manager, the coordinate converter and the local transformation. The program installs
// one object (RawProgram.h); without it these defaults answer "none" (nothing stored, no
// converter, no transformation), and tests answer with fakes.
//
// CTDSRaw calls the setting and time members from any writer's thread (the GNSS worker too);
// the point, survey and converter members only while it processes the file on the
// user-interface thread.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

// The GNSS screens' coordinate converter (app/gnssui, below the raw file).
class CRawFileConverter;

namespace tw::rawdata {

struct RawTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The station setup in force at the end of the raw file, as its records give it: the occupied
// point (OC), the backsight point or azimuth and the circle reading on it (BK), the backsight
// reading (BR) and the instrument height (LS). Only an oriented setup is handed on.
struct RawSetup {
  CString occupied;
  CString backsight;  // empty for a setup by azimuth
  double backsightAzimuth = 0.0;
  TSObservation backsightObs{0.0, 90.0, 0.0, 0.0};  // its horizontal angle the circle reading
  double instrumentHeight = 0.0;                    // job unit
};

// The local transformation as re-processing rebuilds it: one batch from the reset to the end of
// the first pass (the parameter records read); positions transformed meanwhile take the set in
// force before the batch, those of the second pass the new one. The program installs the
// transformation through RawHost::SetLocalTransform.
class RawLocalTransform {
 public:
  virtual ~RawLocalTransform() = default;
  // Starts the batch: the pairs deleted and the working parameters reset.
  virtual void BeginReprocessing() = 0;
  // The first pass has read the parameter records: they are put in force.
  virtual void ParametersRead() = 0;
  virtual void SetPairUse(const CString& name, int use) = 0;
  virtual void SetPairLocal(const CString& name, double n, double e, double z) = 0;
  // Transforms in place; false when no transformation is in force.
  virtual bool Transform(double& n, double& e, double& z) = 0;
};

class RawHost {
 public:
  virtual ~RawHost() = default;

  // The local transformation the members below hand over to; none by default.
  void SetLocalTransform(RawLocalTransform* transform);

  // The converter the coordinate-system members below hand over to (the job's coordinate
  // system and geoid from CS and VA records, geodetic positions of EP records to the job's
  // grid); none by default.
  void SetConverter(CRawFileConverter* converter) { m_converter = converter; }
  CRawFileConverter* Converter() const { return m_converter; }

  // --- settings (any thread) ---
  // The program settings' switches TimeStamp and EP+Record.
  virtual int TimeStampOn() { return 0; }
  virtual int EpRecordOn() { return 0; }
  // The job's angle unit code: 11 radians, 12 gons, anything else the degree family.
  virtual int AngleUnit() { return 0; }
  virtual CString JobName() { return CString(); }
  virtual CString ProgramNameAndVersion() { return CString(L"Varnel Layout"); }
  virtual RawTime Now() { return RawTime(); }
  // Whether a code is the job's placeholder for "no code" (written as an empty code).
  virtual bool IsPlaceholderCode(const CString& code) {
    (void)code;
    return false;
  }
  // The instrument's atmospheric PPM and prism constant (job unit), and the instrument height
  // the total station reports (kind 4, job unit).
  virtual double InstrumentPpm() { return 0.0; }
  virtual double PrismConstant() { return 0.0; }
  virtual double InstrumentHeight() { return 0.0; }
  // One line of the program's trace (never a key or a password).
  virtual void Trace(const CString& line) { (void)line; }

  // --- the current station setup of the survey manager (user-interface thread) ---
  // False without a setup; bs is null-named when the setup has no backsight point.
  virtual bool CurrentSetup(PNT& occupied, PNT& backsight, double& backAzimuth, TSObservation& backsightObs) {
    (void)occupied, (void)backsight, (void)backAzimuth, (void)backsightObs;
    return false;
  }

  // The setup the raw file ends with becomes the survey's current setup again (the job opened);
  // false when it cannot (its points are not job points).
  virtual bool RestoreSetup(const RawSetup& setup) {
    (void)setup;
    return false;
  }

  // --- re-processing (user-interface thread) ---
  virtual TSC_STAT* State() { return nullptr; }
  // The job point of that name; false when none.
  virtual bool GetPoint(const CString& name, PNT& out) {
    (void)name, (void)out;
    return false;
  }
  // Stores (overwriting) or deletes a job point; false when refused.
  virtual bool StorePoint(const PNT& pnt) {
    (void)pnt;
    return false;
  }
  virtual bool DeletePoint(const CString& name) {
    (void)name;
    return false;
  }
  virtual int AlphaNumericIds() { return 0; }
  virtual int PointIdRangeMin() { return 1; }
  virtual void SetNextPointId(const CString& name) { (void)name; }
  // The coordinate system and geoid of CS and VA records, then the converter loads them.
  virtual void SetCoordSystem(const CString& group, const CString& zone);
  virtual void SetGeoidName(const CString& name);
  virtual void LoadJobSystem();
  // Geodetic (degrees, ellipsoid height) to job grid; false without a converter.
  virtual bool GeodeticToGrid(double lat, double lon, double height, double& n, double& e, double& z);
  // The local transformation's pairs and its application; Transform answers false when no
  // transformation is set. ResetLocalTransform starts re-processing's batch, which
  // LocalTransformRead ends once the first pass has read the parameter records.
  virtual void ResetLocalTransform() {
    if (m_transform) m_transform->BeginReprocessing();
  }
  virtual void LocalTransformRead() {
    if (m_transform) m_transform->ParametersRead();
  }
  virtual void SetPairUse(const CString& name, int use) {
    if (m_transform) m_transform->SetPairUse(name, use);
  }
  virtual void SetPairLocal(const CString& name, double n, double e, double z) {
    if (m_transform) m_transform->SetPairLocal(name, n, e, z);
  }
  virtual bool Transform(double& n, double& e, double& z) { return m_transform && m_transform->Transform(n, e, z); }
  // The traverse definition (the traverse dialog): emptied, started at the setup the re-reading
  // has reached (backsight null when it has none), and a station added.
  virtual void ResetTraverseState() {}
  virtual void StartTraverseAt(const PNT& occupied, const PNT* backsight) { (void)occupied, (void)backsight; }
  virtual void AddTraverseStation(const PNT& station, int kind) { (void)station, (void)kind; }
  // Map layer "Raw File": emptied at the start of a drawing pass, then one sight line a shot.
  virtual void ClearSightLines() {}
  virtual void DrawSightLine(const PNT& from, const PNT& to) { (void)from, (void)to; }
  // Called every few thousand lines of a long pass (the free-memory warning).
  virtual void CheckFreeMemory() {}

 private:
  CRawFileConverter* m_converter = nullptr;
  RawLocalTransform* m_transform = nullptr;
};

}  // namespace tw::rawdata
