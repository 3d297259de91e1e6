#pragma once
// Resection: the station of an instrument set up over an unknown point, from circle readings
// (and, where measured, slope distances and zenith angles) to known job points. Easting and
// northing come from an iterated weighted least-squares adjustment of angle and distance
// equations; the elevation is the mean over the observations with a distance; every
// observation gets its residuals. No window: the resection bar fills it and shows the results.
//
// Threads: user-interface thread only.

#include <memory>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class CgPoint;

namespace tw::measure {

struct ResectionObs {
  int row = -1;              // row in the observation grid; -1 none yet
  CgPoint* point = nullptr;  // the observed job point; not owned
  CString name;
  double easting = kNullValue, northing = kNullValue, elevation = kNullValue;  // copied when added
  TSObservation observation{};  // slope distance kNullValue when only angles were measured
  int backsight = 0;
  int useHorizontal = 1;
  int useVertical = 1;
  double angleResidual = kNullValue;      // observed minus computed from the reference direction, degrees
  double distanceResidual = kNullValue;   // computed minus observed horizontal distance
  double elevationResidual = kNullValue;  // computed minus observed height difference
};

class CResection {
 public:
  CResection() = default;
  virtual ~CResection();
  CResection(const CResection&) = delete;
  CResection& operator=(const CResection&) = delete;

  // Copies name and coordinates from the point. The first observation of an empty list is the
  // backsight.
  ResectionObs* AddObservation(CgPoint* point, TSObservation obs);
  // Without a job point (the name and coordinates given).
  ResectionObs* AddObservation(const CString& name, double easting, double northing, double elevation,
                               TSObservation obs, CgPoint* point = nullptr);
  void RemoveAll();
  int GetCount() const { return static_cast<int>(m_obs.size()); }
  ResectionObs* GetFirst();
  ResectionObs* GetNext();
  // Each point that takes part (horizontally or vertically) once, at its first used observation.
  ResectionObs* GetFirstUsedPoint();
  ResectionObs* GetNextUsedPoint();
  ResectionObs* GetBacksight();
  void ClearBacksightFlags();
  void ResetRows();

  // 1 solved, 0 not (the result text says why). denseWeights builds the weight matrix by a
  // general inversion of the cofactor matrix, the path the diagonal reciprocal replaces.
  int Solve(bool denseWeights = false);
  CString GetMessage() const { return m_message; }
  void GetStationPnt(PNT* p) const;

  int m_solved = 0;
  double m_easting = 0.0, m_northing = 0.0, m_elevation = 0.0;
  double eastingError = 0.0, northingError = 0.0;  // 2.45 standard errors
  double instrumentHeight = 0.0;
  int m_iterations = 0;  // passes of the last solve

 private:
  bool StartValue(double* e, double* n) const;
  ResectionObs* NextUsed(size_t from);

  std::vector<std::unique_ptr<ResectionObs>> m_obs;
  size_t m_pos = 0;
  CString m_message;
};

// The angle helpers of the solver.
double ResectionNormalise(double a);
// a - b after normalising both, in (-360, 0].
double ResectionAngle(double a, double b);
// Observed minus computed, reduced to (-180, 180].
double ResectionAngleDifference(double observed, double computed);

}  // namespace tw::measure
