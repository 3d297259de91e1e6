// Geoid models: small readers for the grid files the mapping folder may hold, with bilinear
// interpolation between the four nodes around a point.
//
//  - ".gtx": PROJ's vertical grid. Big-endian; header of four doubles (latitude and longitude
//    of the south-west node, latitude and longitude spacing, degrees) and two 32-bit integers
//    (rows, columns); then rows of 32-bit floats from south to north, each west to east.
//    -88.8888 marks a node without data.
//  - ".bin": the NGS geoid grids (GEOID99 to GEOID18). Header of four doubles (south latitude,
//    west longitude 0-360, latitude and longitude spacing, degrees) and three 32-bit integers
//    (rows, columns, kind = 1 for floats); rows from south to north. The byte order is the one
//    in which the kind reads 1. -88.8888 (and values beyond 9999) mark a node without data.
//  - ".byn": the NRCan binary grid. An 80-byte little-endian header: south, north, west, east
//    boundaries (offsets 0-15) and the latitude and longitude spacing (16, 18) in arc-seconds,
//    the factor by which the stored integers are divided (24), the size of a value, 2 or 4
//    bytes (32), the byte order of the values, 0 big-endian or 1 little-endian (48), and whether
//    the boundaries are scaled (50; such files are refused); then rows from north to south,
//    each west to east. 32767 (2-byte) or 9999 x factor (4-byte) marks a node without data.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/geodesy/Geodesy.h"

namespace tw::geo {

namespace {

class Reader {
 public:
  Reader(const std::string& bytes, bool big) : b_(bytes), big_(big) {}
  bool Has(size_t off, size_t n) const { return off + n <= b_.size(); }
  uint64_t Raw(size_t off, int n) const {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      uint64_t byte = static_cast<unsigned char>(b_[off + i]);
      v |= big_ ? byte << (8 * (n - 1 - i)) : byte << (8 * i);
    }
    return v;
  }
  double F64(size_t off) const {
    uint64_t r = Raw(off, 8);
    double d;
    std::memcpy(&d, &r, 8);
    return d;
  }
  float F32(size_t off) const {
    uint32_t r = static_cast<uint32_t>(Raw(off, 4));
    float f;
    std::memcpy(&f, &r, 4);
    return f;
  }
  int32_t I32(size_t off) const { return static_cast<int32_t>(static_cast<uint32_t>(Raw(off, 4))); }
  int16_t I16(size_t off) const { return static_cast<int16_t>(static_cast<uint16_t>(Raw(off, 2))); }

 private:
  const std::string& b_;
  bool big_;
};

// A regular grid of separations, rows from south to north; NaN where there is no data.
class GridModel : public GeoidModel {
 public:
  GridModel(double south, double west, double dlat, double dlon, int rows, int cols)
      : south_(south), west_(west), dlat_(dlat), dlon_(dlon), rows_(rows), cols_(cols), v_(size_t(rows) * cols) {}

  float& At(int row, int col) { return v_[size_t(row) * cols_ + col]; }

  bool Height(double lat, double lon, double& n) const override {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
    double y = (lat - south_) / dlat_;
    if (y < -1e-9 || y > rows_ - 1 + 1e-9) return false;
    // A grid around the whole earth wraps in longitude.
    bool global = std::fabs(cols_ * dlon_ - 360.0) < 1e-6 * 360.0;
    double x = std::fmod(lon - west_, 360.0);
    if (x < 0) x += 360.0;
    x /= dlon_;
    if (!global && x > cols_ - 1 + 1e-9) {
      // Longitudes given as -180..180 against a grid kept 0..360 (or the reverse) already
      // wrapped above; anything beyond the last column is outside.
      return false;
    }
    int r0 = std::clamp(static_cast<int>(std::floor(y)), 0, std::max(rows_ - 2, 0));
    int c0 = static_cast<int>(std::floor(x));
    if (!global) c0 = std::clamp(c0, 0, std::max(cols_ - 2, 0));
    double fy = y - r0, fx = x - c0;
    int r1 = std::min(r0 + 1, rows_ - 1);
    int c1 = global ? (c0 + 1) % cols_ : std::min(c0 + 1, cols_ - 1);
    c0 = global ? c0 % cols_ : c0;
    // A node whose weight is nil does not count, so a point on a node needs that node only.
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const double v[4] = {Val(r0, c0), Val(r0, c1), Val(r1, c0), Val(r1, c1)};
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      if (w[i] <= 1e-12) continue;
      if (std::isnan(v[i])) return false;
      sum += w[i] * v[i];
    }
    n = sum;
    return true;
  }

 private:
  double Val(int r, int c) const { return v_[size_t(r) * cols_ + c]; }
  double south_, west_, dlat_, dlon_;
  int rows_, cols_;
  std::vector<float> v_;
};

bool SaneGrid(double south, double west, double dlat, double dlon, int64_t rows, int64_t cols) {
  return std::isfinite(south) && std::isfinite(west) && std::isfinite(dlat) && std::isfinite(dlon) && dlat > 0 &&
         dlon > 0 && rows >= 2 && cols >= 2 && rows <= 100000 && cols <= 100000 && south >= -90.0 - 1e-6 &&
         south + (rows - 1) * dlat <= 90.0 + 1e-6 && west >= -360.0 && west <= 360.0;
}

float NoData(float v) { return (std::fabs(v + 88.8888f) < 1e-3f || std::fabs(v) > 9999.0f) ? NAN : v; }

std::unique_ptr<GeoidModel> ReadGtx(const std::string& b, std::string* error) {
  Reader r(b, true);
  if (!r.Has(0, 40)) return nullptr;
  double south = r.F64(0), west = r.F64(8), dlat = r.F64(16), dlon = r.F64(24);
  int64_t rows = r.I32(32), cols = r.I32(36);
  if (!SaneGrid(south, west, dlat, dlon, rows, cols) || !r.Has(40, size_t(rows * cols * 4))) {
    if (error) *error = "the GTX header or size is not valid";
    return nullptr;
  }
  auto m = std::make_unique<GridModel>(south, west, dlat, dlon, int(rows), int(cols));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m->At(i, j) = NoData(r.F32(40 + (size_t(i) * cols + j) * 4));
  return m;
}

std::unique_ptr<GeoidModel> ReadNgsBin(const std::string& b, std::string* error) {
  for (bool big : {false, true}) {
    Reader r(b, big);
    if (!r.Has(0, 44) || r.I32(40) != 1) continue;
    double south = r.F64(0), west = r.F64(8), dlat = r.F64(16), dlon = r.F64(24);
    int64_t rows = r.I32(32), cols = r.I32(36);
    if (!SaneGrid(south, west, dlat, dlon, rows, cols) || !r.Has(44, size_t(rows * cols * 4))) break;
    auto m = std::make_unique<GridModel>(south, west, dlat, dlon, int(rows), int(cols));
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) m->At(i, j) = NoData(r.F32(44 + (size_t(i) * cols + j) * 4));
    return m;
  }
  if (error) *error = "the NGS geoid header or size is not valid";
  return nullptr;
}

std::unique_ptr<GeoidModel> ReadByn(const std::string& b, std::string* error) {
  std::string why = "the BYN header or size is not valid";
  if (b.size() >= 80) {
    // The header is written little-endian; a file whose header reads only the other way round
    // is taken as big-endian throughout.
    for (bool bigHeader : {false, true}) {
      Reader h(b, bigHeader);
      const int order = h.I16(48), size = h.I16(32);
      if ((order != 0 && order != 1) || (size != 2 && size != 4) || h.I16(16) <= 0 || h.I16(18) <= 0) continue;
      if (h.I16(50) == 1) {
        why = "BYN files with scaled boundaries are not read";
        break;
      }
      const double south = h.I32(0) / 3600.0, north = h.I32(4) / 3600.0;
      const double west = h.I32(8) / 3600.0, east = h.I32(12) / 3600.0;
      const double dlat = h.I16(16) / 3600.0, dlon = h.I16(18) / 3600.0;
      const double factor = h.F64(24);
      if (!(factor > 0) || !(north > south) || !(east > west)) continue;
      const int64_t rows = std::llround((north - south) / dlat) + 1, cols = std::llround((east - west) / dlon) + 1;
      if (!SaneGrid(south, west, dlat, dlon, rows, cols) || !h.Has(80, size_t(rows * cols * size))) continue;
      Reader d(b, order == 0);  // 0: big-endian values, 1: little-endian
      auto m = std::make_unique<GridModel>(south, west, dlat, dlon, int(rows), int(cols));
      for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
          const size_t off = 80 + (size_t(i) * cols + j) * size;
          const double raw = size == 2 ? d.I16(off) : d.I32(off);
          // A value beyond 9999 m is no data, as in the other formats (a tiny factor makes
          // any value one, beyond what a float holds).
          const double value = raw / factor;
          const bool none =
              (size == 2 ? raw == 32767 : std::fabs(raw - 9999.0 * factor) < 0.5) || !(std::fabs(value) <= 9999.0);
          m->At(int(rows - 1 - i), j) = none ? NAN : float(value);  // rows run from the north
        }
      }
      return m;
    }
  }
  if (error) *error = why;
  return nullptr;
}

std::string LowerExt(const std::string& path) {
  auto dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

const std::vector<std::string>& GeoidPatterns() {
  // ".geo" (GEOID96) and "osgm*.bos" are not read: no public description of either format was
  // found to build a reader from. ".gtx" follows the three that are.
  static const std::vector<std::string> patterns = {"*.byn", "*.bin", "*.gtx"};
  return patterns;
}

std::unique_ptr<GeoidModel> GeoidModel::Load(const std::string& hostPath, std::string* error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    if (error) *error = "The geoid file " + hostPath + " cannot be opened.";
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string ext = LowerExt(hostPath), why;
  std::unique_ptr<GeoidModel> m;
  if (ext == ".gtx") m = ReadGtx(bytes, &why);
  else if (ext == ".bin") m = ReadNgsBin(bytes, &why);
  else if (ext == ".byn") m = ReadByn(bytes, &why);
  else why = "the geoid file format is not supported";
  if (!m && error) *error = "The geoid file " + hostPath + " cannot be read: " + why + ".";
  return m;
}

}  // namespace tw::geo
