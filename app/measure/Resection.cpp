/*
 * Computes a station from readings to known points. Solve sorts the observations used horizontally
 * into distance and angle equations, gets a first position from StartValue, then repeats a
 * weighted least-squares step until the shift is small. Angles are measured from the first
 * horizontally used observation, the reference, whatever the backsight flag says. Elevation and
 * residuals follow from the final position, so they are renewed only by a solve that succeeds. The
 * list walkers share one cursor, m_pos, so two walks over the same object cannot be nested.
 */
#include "app/measure/Resection.h"

#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/MeasureSeams.h"
#include "tools/calc/Matrix.h"
#include "tools/calc/Resection.h"
#include "tools/model/CgPoint.h"

namespace tw::measure {

namespace {

constexpr double kRadToDeg = 57.295779513082195;
constexpr double kDegToRad = 0.017453292519943334;
constexpr double kAngleSigma = 0.00029088820866572;  // one minute of arc, radians
constexpr double kDistanceSigmaMetres = 0.03;
constexpr double kErrorScale = 2.45;
constexpr int kMaxPasses = 20;
// Limit for the shift of one pass, in the unit of the job coordinates.
constexpr double kConverged = 0.0001;

bool HasDistance(const ResectionObs& o) { return defined(o.observation.SlopeDist) != 0; }

double Reverse(double a) { return a < 180.0 ? a + 180.0 : a - 180.0; }

// A reading taken on face two is turned to face one.
double FaceOne(const TSObservation& o) {
  return o.Zenith > 180.0 ? ResectionNormalise(o.HorizAngle + 180.0) : o.HorizAngle;
}

// On face two the sine is negative: 100 at zenith 270 gives -100, hence the absolute value. The
// cosine below is the same on both faces, as cos(360 - z) equals cos(z), and needs no such step.
double HorizontalDistance(const TSObservation& o) { return std::fabs(o.SlopeDist * std::sin(o.Zenith * kDegToRad)); }
double VerticalComponent(const TSObservation& o) { return o.SlopeDist * std::cos(o.Zenith * kDegToRad); }

double PlaneDistance(double e, double n, const ResectionObs& o) { return std::hypot(o.easting - e, o.northing - n); }

double Azimuth(double e, double n, const ResectionObs& o) {
  // Easting comes first, so the angle runs clockwise from north: a point due east gives 90. The
  // result lies between -180 and 180; callers pass it through ResectionAngle, which normalises it.
  return std::atan2(o.easting - e, o.northing - n) * kRadToDeg;
}

// Owns the matrices of one solve.
struct Mat {
  DMatrix m;
  // Cleared on creation, so Solve need fill in only the diagonal of its weight matrix. The
  // destructor frees the block on each early return.
  Mat(int r, int c) : m(dalloc2d(r, c)) { dclear2d(m, r, c); }
  ~Mat() { dfree2d(m); }
  double* operator[](int i) const { return m[i]; }
};
struct Vec {
  DVector v;
  explicit Vec(int n) : v(dalloc1d(n)) { dclear1d(v, n); }
  ~Vec() { dfree1d(v); }
  double& operator[](int i) const { return v[i]; }
};

}  // namespace

// Brings an angle into [0, 360): -30 becomes 330 and 720 becomes 0. The order of the loops
// matters: a tiny negative value can round to exactly 360 in the first, and the second then takes
// it to 0.
double ResectionNormalise(double a) {
  while (a < 0.0) a += 360.0;
  while (a >= 360.0) a -= 360.0;
  return a;
}

double ResectionAngle(double a, double b) {
  a = ResectionNormalise(a);
  b = ResectionNormalise(b);
  // Keeps the result at or below zero: 10 and 350 give -340, 350 and 10 give -20. Observed and
  // computed angles are both formed this way before they are compared.
  if (a > b) a -= 360.0;
  return a - b;
}

double ResectionAngleDifference(double observed, double computed) {
  // fmod leaves a value between -360 and 360, so one correction is enough. Angles of -1 and -359
  // differ by 358, which becomes -2; without this, a small misclosure across north would look like
  // almost a full turn.
  double d = std::fmod(observed - computed, 360.0);
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

CResection::~CResection() = default;

ResectionObs* CResection::AddObservation(CgPoint* point, TSObservation obs) {
  if (!point) return nullptr;
  return AddObservation(point->getName(), point->getEasting(), point->getNorthing(), point->getElevation(), obs, point);
}

ResectionObs* CResection::AddObservation(const CString& name, double easting, double northing, double elevation,
                                         TSObservation obs, CgPoint* point) {
  auto o = std::make_unique<ResectionObs>();
  o->point = point;
  o->name = name;
  o->easting = easting, o->northing = northing, o->elevation = elevation;
  o->observation = obs;
  o->backsight = m_obs.empty() ? 1 : 0;
  m_obs.push_back(std::move(o));
  // The record is held by its own pointer, so the address stays valid while the list grows, until
  // RemoveAll.
  return m_obs.back().get();
}

void CResection::RemoveAll() {
  // The instrument height and the last result are left as they are; the next Solve sets m_solved
  // anew.
  m_obs.clear();
  m_pos = 0;
}

ResectionObs* CResection::GetFirst() {
  m_pos = 0;
  return GetNext();
}

ResectionObs* CResection::GetNext() { return m_pos < m_obs.size() ? m_obs[m_pos++].get() : nullptr; }

ResectionObs* CResection::NextUsed(size_t from) {
  for (size_t i = from; i < m_obs.size(); ++i) {
    const ResectionObs& o = *m_obs[i];
    if (!o.useHorizontal && !o.useVertical) continue;
    bool seen = false;
    // Looks back from the start of the list, not from the given position, so points already handed
    // out are recognised without extra state. An earlier observation with both uses switched off
    // does not hide a later one.
    for (size_t j = 0; j < i && !seen; ++j) {
      const ResectionObs& p = *m_obs[j];
      // The same point object; observations added without one compare by name.
      const bool same = o.point ? p.point == o.point : (!p.point && p.name == o.name);
      seen = (p.useHorizontal || p.useVertical) && same;
    }
    if (!seen) {
      m_pos = i + 1;
      return m_obs[i].get();
    }
  }
  m_pos = m_obs.size();
  return nullptr;
}

ResectionObs* CResection::GetFirstUsedPoint() { return NextUsed(0); }
ResectionObs* CResection::GetNextUsedPoint() { return NextUsed(m_pos); }

ResectionObs* CResection::GetBacksight() {
  for (auto& o : m_obs)
    if (o->backsight == 1) return o.get();
  return nullptr;
}

void CResection::ClearBacksightFlags() {
  for (auto& o : m_obs) o->backsight = 0;
}

void CResection::ResetRows() {
  for (auto& o : m_obs) o->row = -1;
}

void CResection::GetStationPnt(PNT* p) const {
  crds_initPnt(p);
  p->E = m_easting, p->N = m_northing, p->Z = m_elevation;
}

bool CResection::StartValue(double* e, double* n) const {
  std::vector<const ResectionObs*> h;
  for (auto& o : m_obs)
    if (o->useHorizontal) h.push_back(o.get());
  int distances = 0;
  for (const ResectionObs* o : h) distances += HasDistance(*o) ? 1 : 0;

  // Two distances with the angle between them fix a position; angle-only observations join in
  // later, in the adjustment.
  if (distances >= 2) {
    // Two-point start: the first two observations with distances to differently named points.
    const ResectionObs* a = nullptr;
    const ResectionObs* b = nullptr;
    for (const ResectionObs* o : h) {
      if (!HasDistance(*o)) continue;
      if (!a) a = o;
      else if (o->name != a->name) {
        b = o;
        break;
      }
    }
    if (a && b) {
      TSObservation o1 = a->observation, o2 = b->observation;
      if (o1.Zenith >= 180.0) o1.HorizAngle = Reverse(o1.HorizAngle);
      if (o2.Zenith >= 180.0) o2.HorizAngle = Reverse(o2.HorizAngle);
      PNT p1, p2, st;
      crds_initPnt(&p1), crds_initPnt(&p2), crds_initPnt(&st);
      p1.E = a->easting, p1.N = a->northing, p1.Z = a->elevation;
      p2.E = b->easting, p2.N = b->northing, p2.Z = b->elevation;
      if (resect_twoPnt(&st, nullptr, nullptr, nullptr, nullptr, &o1, &o2, &p1, &p2, 0, 0)) {
        *e = st.E, *n = st.N;
        return true;
      }
    }
    // No two-point solution (too short a distance or too small an angle): the three-point start.
  }

  const ResectionObs* p[3] = {};
  int k = 0;
  for (const ResectionObs* o : h) {
    bool distinct = true;
    for (int j = 0; j < k; ++j) distinct = distinct && p[j]->name != o->name;
    if (distinct) p[k++] = o;
    if (k == 3) break;
  }
  if (k < 3) return false;
  // Cassini's construction, relative to the first point. For each of the other two points it finds
  // the end, opposite the first point, of the diameter of the circle through both points and the
  // station. The station is the foot of the perpendicular from the first point onto the line
  // joining those two ends.
  const double e0 = p[0]->easting, n0 = p[0]->northing;
  const double de1 = p[1]->easting - e0, dn1 = p[1]->northing - n0;
  const double de2 = p[2]->easting - e0, dn2 = p[2]->northing - n0;
  // Readings from face two need no turning here, since the tangent repeats every 180 degrees.
  const double t1 = std::tan((p[1]->observation.HorizAngle - p[0]->observation.HorizAngle) * kDegToRad);
  const double t2 = std::tan((p[2]->observation.HorizAngle - p[0]->observation.HorizAngle) * kDegToRad);
  const double g = dn1 - de1 / t1, m = dn1 / t1 + de1;
  const double G = de2 / t2 - dn2, K = -dn2 / t2 - de2;
  // Slope of that line, with V its northing at easting zero. Points at E 0 N 0, E 0 N 20 and E 20
  // N 0 with angles of 90 and -90 give g 20, m 0, G 0 and K -20, so kk is -1, V is 20 and the
  // station is E 10, N 10.
  const double kk = (G + g) / (K + m);
  const double V = g - kk * m;
  const double se = e0 - V * kk / (1.0 + kk * kk), sn = n0 + V / (1.0 + kk * kk);
  // Directions that are parallel or coincide leave no finite start.
  if (!std::isfinite(se) || !std::isfinite(sn)) return false;
  *e = se, *n = sn;
  return true;
}

int CResection::Solve(bool denseWeights) {
  std::vector<const ResectionObs*> dist, ang;
  const ResectionObs* ref = nullptr;
  for (auto& o : m_obs) {
    if (!o->useHorizontal) continue;
    if (HasDistance(*o)) dist.push_back(o.get());
    // The reference yields no angle equation, as its angle to itself is zero, but its distance
    // still counts.
    if (!ref) ref = o.get();
    else ang.push_back(o.get());
  }
  const int d = static_cast<int>(dist.size()), a = static_cast<int>(ang.size());
  const int n = d + a;
  m_iterations = 0;
  // Two unknowns need two equations, and a third gives the check. Two points with distances give 2
  // + 1 = 3 and pass; three points with angles only give 2 and are refused.
  if (n < 3) {
    m_message = host::Text(15055);
    return m_solved = 0;
  }
  double e = 0, nn = 0;
  if (!StartValue(&e, &nn)) return m_solved = 0;

  // Weights: the reciprocal of the diagonal cofactors.
  const double sd = host::MetresToJob(kDistanceSigmaMetres);
  Mat P(n, n);
  if (denseWeights) {
    for (int i = 0; i < n; ++i) P[i][i] = i < d ? sd * sd : kAngleSigma * kAngleSigma;
    if (dinvert2d(P.m, n) != 0) {
      m_message = host::Text(15056);
      return m_solved = 0;
    }
  } else {
    for (int i = 0; i < n; ++i) P[i][i] = 1.0 / (i < d ? sd * sd : kAngleSigma * kAngleSigma);
  }

  const double hr = FaceOne(ref->observation);
  Mat A(n, 2), AtP(2, n), M(2, 2);
  Vec L(n), AtPL(2), x(2);
  // Design rows and misclosures (observed minus computed) at (E, N).
  auto linearise = [&](double E, double N) {
    for (int i = 0; i < d; ++i) {
      const ResectionObs& o = *dist[i];
      // Row order is fixed throughout: distances at 0 to d - 1, angles from d on. The weights rely
      // on the same split.
      const double di = PlaneDistance(E, N, o);
      A[i][0] = -(o.easting - E) / di, A[i][1] = -(o.northing - N) / di;
      L[i] = HorizontalDistance(o.observation) - di;
    }
    const double dr = std::pow(PlaneDistance(E, N, *ref), 2), azr = Azimuth(E, N, *ref);
    for (int j = 0; j < a; ++j) {
      const ResectionObs& o = *ang[j];
      const int i = d + j;
      const double ds = std::pow(PlaneDistance(E, N, o), 2);
      // Change of the angle, in radians per unit of length, as the station moves: the point's
      // azimuth change less that of the reference. The misclosure is turned into radians to match.
      A[i][0] = (ref->northing - N) / dr - (o.northing - N) / ds;
      A[i][1] = (o.easting - E) / ds - (ref->easting - E) / dr;
      const double observed = ResectionAngle(FaceOne(o.observation), hr);
      const double computed = ResectionAngle(Azimuth(E, N, o), azr);
      L[i] = ResectionAngleDifference(observed, computed) * kDegToRad;
    }
  };

  int solved = 0;
  bool failed = false;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    m_iterations = pass + 1;
    linearise(e, nn);
    // Normal equations: AtP, then M = AtP * A, inverted in place, then the shift x = M * AtPL. The
    // chain stops at the first call that reports failure, and M keeps the inverse for the error
    // figures below.
    if (dmult2d(A.m, n, 2, P.m, n, n, AtP.m, 1) || dmult2d(AtP.m, 2, n, A.m, n, 2, M.m, 0) || dinvert2d(M.m, 2) ||
        dmult2d1d(AtP.m, 2, n, L.v, n, AtPL.v) || dmult2d1d(M.m, 2, 2, AtPL.v, 2, x.v)) {
      m_message = host::Text(15056);
      failed = true;
      break;
    }
    e += x[0], nn += x[1];
    // Comparisons with NaN are false, so without this test a bad shift would run on through the
    // remaining passes.
    if (!std::isfinite(e) || !std::isfinite(nn)) {
      m_message = host::Text(15056);
      failed = true;
      break;
    }
    if (std::fabs(x[0]) < kConverged && std::fabs(x[1]) < kConverged) {
      solved = 1;
      break;
    }
  }
  if (!solved && !failed) m_message = host::Text(15057);

  // Statistics at the last position with the last inverse.
  m_easting = e, m_northing = nn;
  if (!failed) {
    linearise(e, nn);
    double vpv = 0.0;
    for (int i = 0; i < n; ++i) vpv += L[i] * L[i] * P[i][i];
    // Variance of unit weight: n equations less two unknowns. A weighted square sum of 3 from five
    // equations gives 3 / 3 = 1.
    const double s02 = n > 2 ? vpv / (n - 2) : 0.0;
    eastingError = kErrorScale * std::sqrt(M[0][0] * s02);
    northingError = kErrorScale * std::sqrt(M[1][1] * s02);
  }
  if (!solved) return m_solved = 0;

  double sum = 0.0;
  int count = 0;
  for (auto& o : m_obs) {
    if (o->useVertical && HasDistance(*o) && defined(o->elevation)) {
      // Station ground height from one sighting. Point elevation 100, a level sight, target 2 and
      // instrument 1.5 give 100 - 0 + 2 - 1.5 = 100.5. Observations not used horizontally can
      // contribute here.
      sum += o->elevation - VerticalComponent(o->observation) + o->observation.TargetHeight - instrumentHeight;
      ++count;
    }
  }
  m_elevation = count ? sum / count : kNullValue;
  const double azr = Azimuth(e, nn, *ref);
  // Observations switched off get residuals as well, so the list can show how well they would fit.
  for (auto& o : m_obs) {
    ResectionObs& r = *o;
    r.angleResidual = kNullValue;
    if (&r != ref) {
      const double observed = ResectionAngle(FaceOne(r.observation), hr);
      const double computed = ResectionAngle(Azimuth(e, nn, r), azr);
      r.angleResidual = ResectionAngleDifference(observed, computed);
    }
    r.distanceResidual = r.elevationResidual = kNullValue;
    if (HasDistance(r)) {
      r.distanceResidual = PlaneDistance(e, nn, r) - HorizontalDistance(r.observation);
      // Without a station or point elevation there is no height difference to compare.
      if (defined(r.elevation) && defined(m_elevation))
        r.elevationResidual = (r.elevation - m_elevation) -
                              (VerticalComponent(r.observation) - r.observation.TargetHeight + instrumentHeight);
    }
  }
  m_message.Format(host::Text(15058).GetString(), host::FormatDistance(northingError).GetString(),
                   host::FormatDistance(eastingError).GetString());
  return m_solved = 1;
}

}  // namespace tw::measure
