#pragma once
// Small vector and matrix types of the graphics database (double precision throughout; the
// kit's callers round to single precision where their stored files need it).

#include <array>
#include <cmath>

namespace gk {

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;

  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  bool operator==(const Vec3&) const = default;
};

inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalized(const Vec3& a) {
  const double l = Length(a);
  return l > 0.0 ? a * (1.0 / l) : a;
}
// Rodrigues' rotation of v about the unit axis k by angle a (radians, right-hand rule).
inline Vec3 RotateAbout(const Vec3& v, const Vec3& k, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1.0 - c));
}

constexpr double kPi = 3.14159265358979323846;
inline double Radians(double degrees) { return degrees * kPi / 180.0; }

// Affine 4x4 matrix acting on column vectors: p' = M p. Row-major storage.
struct Mat4 {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return {}; }
  static Mat4 Translation(double x, double y, double z) {
    Mat4 r;
    r.m[3] = x;
    r.m[7] = y;
    r.m[11] = z;
    return r;
  }
  static Mat4 Scaling(double x, double y, double z) {
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
  }
  static Mat4 RotationX(double rad) {
    Mat4 r;
    const double c = std::cos(rad), s = std::sin(rad);
    r.m[5] = c;
    r.m[6] = -s;
    r.m[9] = s;
    r.m[10] = c;
    return r;
  }
  static Mat4 RotationY(double rad) {
    Mat4 r;
    const double c = std::cos(rad), s = std::sin(rad);
    r.m[0] = c;
    r.m[2] = s;
    r.m[8] = -s;
    r.m[10] = c;
    return r;
  }
  static Mat4 RotationZ(double rad) {
    Mat4 r;
    const double c = std::cos(rad), s = std::sin(rad);
    r.m[0] = c;
    r.m[1] = -s;
    r.m[4] = s;
    r.m[5] = c;
    return r;
  }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double s = 0.0;
        for (int k = 0; k < 4; ++k) s += m[i * 4 + k] * o.m[k * 4 + j];
        r.m[i * 4 + j] = s;
      }
    return r;
  }
  Vec3 Apply(const Vec3& p) const {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
  }
  Vec3 ApplyVector(const Vec3& v) const {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
  }
  bool IsIdentity() const { return m == Mat4{}.m; }
  // Inverse of the affine part; a singular matrix (a scale by 0) gives false.
  bool Inverse(Mat4* out) const;
};

inline bool Mat4::Inverse(Mat4* out) const {
  const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-300) return false;
  const double inv = 1.0 / det;
  Mat4 r;
  r.m[0] = A * inv;
  r.m[1] = -(b * i - c * h) * inv;
  r.m[2] = (b * f - c * e) * inv;
  r.m[4] = B * inv;
  r.m[5] = (a * i - c * g) * inv;
  r.m[6] = -(a * f - c * d) * inv;
  r.m[8] = C * inv;
  r.m[9] = -(a * h - b * g) * inv;
  r.m[10] = (a * e - b * d) * inv;
  const Vec3 t = r.ApplyVector({m[3], m[7], m[11]});
  r.m[3] = -t.x;
  r.m[7] = -t.y;
  r.m[11] = -t.z;
  *out = r;
  return true;
}

// The circle of an arc through three points and its turn from the first (not ok: the points are
// in line). It depends on the three points alone, so a drawing may keep it from frame to frame.
struct ArcFrame {
  bool ok = false;
  Vec3 centre, e1, e2;
  double r = 0.0, sweep = 0.0;
};

}  // namespace gk
