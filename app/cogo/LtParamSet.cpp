/*
 * Puts parameter sets in force and transforms positions with them while another thread may be
 * replacing the set. Publish checks a set, adds the sine and cosine of its rotation and stores the
 * eleven values under a sequence number. Transform and IsActive each take one copy through Read
 * and work from that copy alone.
 */
#include "app/cogo/LtParamSet.h"

#include <cmath>

namespace {
constexpr double kNull = -99999999.0;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}  // namespace

CLtParamPublisher::CLtParamPublisher() {
  // An atomic double may start without a defined value, so each gets one before the first Publish.
  for (auto& v : m_v) v.store(0.0, std::memory_order_relaxed);
  Publish(Identity());
}

TSC_LTPARAMS CLtParamPublisher::Identity() { return TSC_LTPARAMS{0, 0, 0, 0, 0, 1.0, 0, 0, 0}; }

bool CLtParamPublisher::IsUsable(const TSC_LTPARAMS& p) {
  const double v[9] = {p.OriginEasting, p.OriginNorthing, p.TargetEasting, p.TargetNorthing, p.Rotation,
                       p.Scale,         p.VerticalShift,  p.EastSlope,     p.NorthSlope};
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return p.Scale > 0.0;
}

bool CLtParamPublisher::Publish(const TSC_LTPARAMS& p) {
  if (!IsUsable(p)) return false;
  const double r = p.Rotation * kDegToRad;
  const double v[kFields] = {p.OriginEasting, p.OriginNorthing, p.TargetEasting, p.TargetNorthing, p.Rotation, p.Scale,
                             p.VerticalShift, p.EastSlope,      p.NorthSlope,    std::sin(r),      std::cos(r)};
  std::lock_guard<std::mutex> lock(m_write);
  // The lock admits one writer at a time, so a relaxed load gives the current number. From 2 it
  // goes to 3 while the values change and to 4 when they are complete.
  const std::uint64_t seq = m_seq.load(std::memory_order_relaxed);
  m_seq.store(seq + 1, std::memory_order_relaxed);
  // Release stores keep the odd number before the values.
  for (int i = 0; i < kFields; ++i) m_v[i].store(v[i], std::memory_order_release);
  m_seq.store(seq + 2, std::memory_order_release);
  return true;
}

void CLtParamPublisher::Transform(double* easting, double* northing, double* elevation, double* outEasting,
                                  double* outNorthing, double* outElevation) const {
  const LtPublishedSet s = Read();
  // With a rotation of 90 and a scale of 1, a point 10 north of the origin (dE = 0, dN = 10) lands
  // 10 east of the target. Both differences are taken before anything is stored, because the
  // results may replace the inputs.
  const double dE = *easting - s.p.OriginEasting;
  const double dN = *northing - s.p.OriginNorthing;
  const double e = s.p.TargetEasting + s.p.Scale * (dE * s.cosR + dN * s.sinR);
  const double n = s.p.TargetNorthing + s.p.Scale * (dN * s.cosR - dE * s.sinR);
  double z = elevation ? *elevation : kNull;
  if (z != kNull) z += s.p.VerticalShift + s.p.EastSlope * dE + s.p.NorthSlope * dN;
  if (outEasting && outNorthing && outElevation) {
    *outEasting = e, *outNorthing = n, *outElevation = z;
  } else {
    *easting = e, *northing = n;
    if (elevation) *elevation = z;
  }
}

int CLtParamPublisher::IsActive() const {
  const TSC_LTPARAMS p = Read().p;
  return (p.OriginEasting != 0 || p.OriginNorthing != 0 || p.TargetEasting != 0 || p.TargetNorthing != 0 ||
          p.Rotation != 0 || p.Scale != 1.0 || p.VerticalShift != 0 || p.EastSlope != 0 || p.NorthSlope != 0)
             ? 1
             : 0;
}
