/*
 * Fits and keeps a plane similarity, with a vertical shift and slopes, that carries measured grid
 * positions onto the job's coordinates. The setters and the fit change a working record, which
 * lives in the bound survey state or in a member of this class; PublishRecord then copies it into
 * m_published, the set that Transform reads. Between BeginUpdate and EndUpdate publishing is held
 * back, so a rebuild of the parameters shows to other threads as one change. The pair list owns
 * its pairs, which are found by point name and refreshed from the job before a fit.
 */
#include "app/cogo/LocalTransform.h"

#include <cmath>
#include <cwchar>

namespace {
constexpr double kNull = -99999999.0;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

bool IsDefined(double v) { return defined(v) != 0; }
}  // namespace

// The own record starts as the reset state and not as zeros, because Publish refuses a scale of 0.
CLocalTransform::CLocalTransform() {
  m_ownRecord = CLtParamPublisher::Identity();
  m_record = &m_ownRecord;
}

CLocalTransform::~CLocalTransform() { DeleteAllPairs(); }

// Binding moves only the working record; the set in force stays until something publishes.
void CLocalTransform::SetStateSource(std::function<TSC_STAT*()> source) {
  m_stateSource = std::move(source);
  BindState();
}

void CLocalTransform::SetPointLookup(std::function<bool(const CString&, PNT&)> lookup) { m_lookup = std::move(lookup); }

void CLocalTransform::SetTrace(std::function<void(const CString&)> trace) { m_trace = std::move(trace); }

// The record pointer leads into the survey state itself, so the state must outlive the binding and
// edits to the record are edits to the state. Without a source, or when the source returns null,
// the record is m_ownRecord.
TSC_STAT* CLocalTransform::BindState() {
  TSC_STAT* state = m_stateSource ? m_stateSource() : nullptr;
  m_record = state ? &state->LocalTransform : &m_ownRecord;
  // A survey state cleared byte by byte holds scale 0, which no transformation has: it is the
  // reset state that was meant.
  const TSC_LTPARAMS& r = *m_record;
  if (r.Scale == 0 && r.OriginEasting == 0 && r.OriginNorthing == 0 && r.TargetEasting == 0 && r.TargetNorthing == 0 &&
      r.Rotation == 0 && r.VerticalShift == 0 && r.EastSlope == 0 && r.NorthSlope == 0)
    *m_record = CLtParamPublisher::Identity();
  return state;
}

bool CLocalTransform::PublishRecord() {
  if (m_published.Publish(*m_record)) return true;
  Trace(L"Local transformation: a parameter set that is not finite or has no positive scale was not put in force");
  return false;
}

void CLocalTransform::ResetParameters() {
  DeleteAllPairs();
  BindState();
  *m_record = CLtParamPublisher::Identity();
  if (!IsUpdating()) PublishRecord();
}

void CLocalTransform::BeginUpdate() {
  BindState();
  m_updating.store(true, std::memory_order_release);
}

void CLocalTransform::EndUpdate() {
  // A refused record must not leave the set from before the batch in force, so the reset state
  // replaces it. The flag falls only after publishing: a thread that sees the batch ended also
  // sees the new set.
  if (!PublishRecord()) m_published.Publish(CLtParamPublisher::Identity());
  m_updating.store(false, std::memory_order_release);
}

// The scale is tried on a copy, so a value that is 0, negative or not finite leaves the record as
// it was.
bool CLocalTransform::SetScale(double scale) {
  TSC_LTPARAMS p = *m_record;
  p.Scale = scale;
  if (!CLtParamPublisher::IsUsable(p)) return false;
  *m_record = p;
  if (!IsUpdating()) PublishRecord();
  return true;
}

structPntPairs* CLocalTransform::NewPair(const wchar_t* name) {
  auto* pair = new structPntPairs{};
  crds_initPnt(&pair->pnt);
  if (name) std::wcsncpy(pair->pnt.name, name, kMaxNameLength);
  // wcsncpy writes no terminator when the name fills all 32 places.
  pair->pnt.name[kMaxNameLength] = 0;
  pair->MeasuredNorthing = pair->MeasuredEasting = pair->MeasuredElevation = kNull;
  // A new pair is meant for both parts of the fit, but valid 0 keeps it out until
  // UpdatePairResiduals has found its job point.
  pair->use = 4;
  pair->valid = 0;
  return pair;
}

// AppendPair does not look for duplicates, so a name can match several pairs; the setters change
// every match.
std::vector<structPntPairs*> CLocalTransform::FindPairs(const wchar_t* name) const {
  std::vector<structPntPairs*> found;
  for (structPntPairs* p : m_pairs)
    if (std::wcscmp(p->pnt.name, name) == 0) found.push_back(p);
  return found;
}

// Use and measured position arrive separately and in either order: whichever comes first creates
// the pair and the other finds it.
int CLocalTransform::SetPairUse(const wchar_t* name, int use) {
  if (!name || std::wcslen(name) > static_cast<size_t>(kMaxNameLength)) {
    Trace(L"Local transformation: a pair name longer than 32 characters was skipped");
    return 0;
  }
  const std::vector<structPntPairs*> found = FindPairs(name);
  for (structPntPairs* p : found) p->use = use;
  if (found.empty()) {
    structPntPairs* p = NewPair(name);
    p->use = use;
    m_pairs.push_back(p);
  }
  return 1;
}

int CLocalTransform::SetPairLocal(const wchar_t* name, double northing, double easting, double elevation) {
  if (!name || std::wcslen(name) > static_cast<size_t>(kMaxNameLength)) {
    Trace(L"Local transformation: a pair name longer than 32 characters was skipped");
    return 0;
  }
  std::vector<structPntPairs*> found = FindPairs(name);
  if (found.empty()) {
    found.push_back(NewPair(name));
    m_pairs.push_back(found.back());
  }
  for (structPntPairs* p : found) {
    p->MeasuredNorthing = northing, p->MeasuredEasting = easting, p->MeasuredElevation = elevation;
  }
  return 1;
}

// Pointers taken from Pairs() are dead after this.
void CLocalTransform::DeleteAllPairs() {
  for (structPntPairs* p : m_pairs) delete p;
  m_pairs.clear();
}

// Residuals are worked out with the set in force, not with the working record, so after a fit they
// must be updated again once the new parameters are published.
void CLocalTransform::UpdatePairResiduals() {
  for (structPntPairs* p : m_pairs) {
    PNT point;
    p->valid = 0;
    if (LookupPoint(CString(p->pnt.name), point)) {
      // The pair's own name goes into the point before the copy, because it is the key FindPairs
      // compares. The count of 33 takes in the terminator.
      std::wcsncpy(point.name, p->pnt.name, kMaxNameLength + 1);
      p->pnt = point;
      p->valid =
          (IsDefined(p->MeasuredNorthing) && IsDefined(p->MeasuredEasting) && IsDefined(p->MeasuredElevation)) ? 1 : 0;
    }
    // An invalid pair also shows residuals of 0; only its valid flag tells it from a perfect fit.
    p->HorizResidual = p->VertResidual = 0.0;
    if (!p->valid) continue;
    double e = p->MeasuredEasting, n = p->MeasuredNorthing, z = p->MeasuredElevation, te = 0, tn = 0, tz = 0;
    Transform(&e, &n, &z, &te, &tn, &tz);
    if (IsDefined(p->pnt.E) && IsDefined(p->pnt.N)) p->HorizResidual = std::hypot(tn - p->pnt.N, te - p->pnt.E);
    if (IsDefined(p->pnt.Z)) p->VertResidual = tz - p->pnt.Z;
  }
}

// The fit. The origin is the centroid of the measured positions of the horizontal pairs. The
// plane part is the least-squares similarity solved in closed form about the two centroids
// (with a fixed scale the rotation of the same sums and scale 1); coincident measured positions
// leave a pure shift onto the job points' centroid. The vertical part is the mean shift, or with
// three pairs or more the least-squares inclined plane about the origin; pairs that lie on one
// line leave the mean shift. A pair takes part horizontally only when its job point has plan
// coordinates, vertically only when it has an elevation.
int CLocalTransform::ComputeParameters(int fixedScale, int meanHeightOnly) {
  UpdatePairResiduals();
  BindState();
  // Starting from the reset state means that a fit without usable pairs gives no transformation
  // instead of keeping the earlier one.
  TSC_LTPARAMS r = CLtParamPublisher::Identity();
  int fallback = kFitted;
  if (!m_pairs.empty()) {
    // Origin and job centroid over the horizontal pairs.
    int h = 0;
    double sE = 0, sN = 0, sEj = 0, sNj = 0;
    auto horizontal = [](const structPntPairs* p) {
      return p->valid && (p->use == 3 || p->use == 4) && IsDefined(p->pnt.E) && IsDefined(p->pnt.N);
    };
    auto vertical = [](const structPntPairs* p) {
      return p->valid && (p->use == 2 || p->use == 4) && IsDefined(p->pnt.Z);
    };
    for (const structPntPairs* p : m_pairs) {
      if (!horizontal(p)) continue;
      ++h, sE += p->MeasuredEasting, sN += p->MeasuredNorthing, sEj += p->pnt.E, sNj += p->pnt.N;
    }
    // With a single horizontal pair this is the whole plane result: measured E 1000, N 2000 and
    // job E 1010, N 1995 give a shift of 10 and -5.
    if (h > 0) {
      r.OriginEasting = sE / h, r.OriginNorthing = sN / h;
      r.TargetEasting = sEj / h, r.TargetNorthing = sNj / h;
    }
    if (h >= 2) {
      const double cEj = sEj / h, cNj = sNj / h;
      double S = 0, A = 0, B = 0, spread = 0;
      for (const structPntPairs* p : m_pairs) {
        if (!horizontal(p)) continue;
        const double dE = p->MeasuredEasting - r.OriginEasting, dN = p->MeasuredNorthing - r.OriginNorthing;
        const double e = p->pnt.E - cEj, n = p->pnt.N - cNj;
        // A and B sum the dot and cross products of the centred vectors, so atan2(B, A) is the
        // counter-clockwise turn from measured to job. Vectors like dE = 1, dN = 0 against e = 0,
        // n = -2 give S = 1, A = 0, B = -2 each: theta is -90 degrees and k is 2.
        S += dE * dE + dN * dN;
        A += dE * e + dN * n;
        B += dE * n - dN * e;
        spread += std::fabs(p->MeasuredEasting) + std::fabs(p->MeasuredNorthing);
      }
      // Coincident measured positions: no direction to fit.
      const double tiny = 1e-20 * (spread / h) * (spread / h) * h;
      // The negated test also catches a NaN. The limit grows with the coordinates, since their
      // rounding does too.
      if (!(S > tiny) || !std::isfinite(S)) {
        fallback |= kHorizontalShiftOnly;
      } else {
        double theta = std::atan2(B, A), k = 1.0;
        if (!fixedScale) k = std::hypot(A, B) / S;
        // A fitted k is 0 when the job points coincide although the measured positions do not.
        if (!(k > 0) || !std::isfinite(k)) {
          fallback |= kHorizontalShiftOnly;
        } else {
          // The record's rotation is clockwise, hence the change of sign; a theta of 30 degrees
          // gives -30 and is stored as 330.
          double rot = -theta * kRadToDeg;
          if (rot < 0) rot += 360.0;
          // Adding 360 to a tiny negative angle can round to exactly 360.
          if (rot >= 360.0) rot -= 360.0;
          r.Rotation = rot;
          r.Scale = k;
        }
      }
    }
    // Vertical terms about the origin.
    int n = 0;
    double Se = 0, Sn = 0, Sz = 0;
    for (const structPntPairs* p : m_pairs) {
      if (!vertical(p)) continue;
      ++n;
      // Differences are taken from the origin because Transform applies the slopes to the same
      // differences.
      Se += p->MeasuredEasting - r.OriginEasting, Sn += p->MeasuredNorthing - r.OriginNorthing;
      Sz += p->pnt.Z - p->MeasuredElevation;
    }
    if (n > 0) {
      r.VerticalShift = Sz / n;
      if (n >= 3 && !meanHeightOnly) {
        const double mE = Se / n, mN = Sn / n, mZ = Sz / n;
        double Cee = 0, Cnn = 0, Cen = 0, Cze = 0, Czn = 0;
        for (const structPntPairs* p : m_pairs) {
          if (!vertical(p)) continue;
          const double e = p->MeasuredEasting - r.OriginEasting - mE, nn = p->MeasuredNorthing - r.OriginNorthing - mN;
          const double z = p->pnt.Z - p->MeasuredElevation - mZ;
          Cee += e * e, Cnn += nn * nn, Cen += e * nn, Cze += z * e, Czn += z * nn;
        }
        const double det = Cee * Cnn - Cen * Cen;
        // det is near 0 for pairs on one line; measuring it against the squared sum makes the test
        // independent of the unit and the extent.
        if (!(det > 1e-10 * (Cee + Cnn) * (Cee + Cnn)) || !std::isfinite(det)) {
          fallback |= kVerticalMeanOnly;
        } else {
          const double east = (Cze * Cnn - Czn * Cen) / det;
          const double north = (Czn * Cee - Cze * Cen) / det;
          // The plane passes through the mean point, and the shift is its height at the origin: mZ
          // = 0.50, an east slope of 0.01, mE = 20 and no north slope give 0.30.
          const double shift = mZ - east * mE - north * mN;
          if (std::isfinite(east) && std::isfinite(north) && std::isfinite(shift)) {
            r.EastSlope = east, r.NorthSlope = north, r.VerticalShift = shift;
          } else {
            fallback |= kVerticalMeanOnly;
          }
        }
      }
    }
  }
  m_nFallback = fallback;
  *m_record = r;
  m_bChanged = 1;
  if (!IsUpdating()) PublishRecord();
  return fallback;
}
