/*
 * Checks binary logs and decodes their little-endian numbers, and converts earth-centred
 * coordinates to latitude, longitude and height. The readers assemble values byte by byte, so they
 * need neither alignment nor a particular host order, but they check no bounds: the caller must
 * know the bytes are there.
 */
#include "app/gnss/drivers/NovatelFrame.h"

#include <cmath>
#include <cstring>

#include "platform/deviceport/Crc32.h"

namespace gnss::novatel {

uint32_t Crc32(const unsigned char* data, size_t length, uint32_t crc) { return deviceport::Crc32(data, length, crc); }

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
float LeFloat(const unsigned char* p) {
  const uint32_t u = Le32(p);
  float f;
  // Copying the bits avoids the undefined behaviour of reading an integer through a float pointer.
  std::memcpy(&f, &u, sizeof f);
  return f;
}
double LeDouble(const unsigned char* p) {
  const uint64_t u = static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

BinaryCheck CheckBinaryLog(const unsigned char* b, int length) {
  if (!b || length <= 4 || b[0] != 0xAA || b[1] != 0x44 || b[2] != 0x12) return BinaryCheck::kNotBinary;
  if (length < kBinaryHeaderMin + 4) return BinaryCheck::kBadLength;
  const int header = b[3];
  if (header < kBinaryHeaderMin) return BinaryCheck::kBadLength;
  const int body = Le16(b + 8);
  // The length must match exactly: header 28 and body 72 need 104 bytes with the CRC, so trailing
  // bytes are refused too.
  if (header + body + 4 != length) return BinaryCheck::kBadLength;
  const uint32_t want = Le32(b + length - 4);
  return Crc32(b, static_cast<size_t>(length - 4)) == want ? BinaryCheck::kValid : BinaryCheck::kBadCrc;
}

void XyzToLlh(double x, double y, double z, double* lat, double* lon, double* h) {
  constexpr double a = 6378137.0, f = 1.0 / 298.257223563, e2 = f * (2 - f);
  const double p = std::hypot(x, y);
  // Starts from the solution for height 0, then refines height and latitude in turn; the results
  // are in degrees and metres.
  double phi = std::atan2(z, p * (1 - e2)), height = 0.0;
  for (int i = 0; i < 10; ++i) {
    const double s = std::sin(phi);
    const double n = a / std::sqrt(1 - e2 * s * s);
    height = p / std::cos(phi) - n;
    phi = std::atan2(z, p * (1 - e2 * n / (n + height)));
  }
  *lat = phi * 180.0 / M_PI;
  *lon = std::atan2(y, x) * 180.0 / M_PI;
  *h = height;
}

}  // namespace gnss::novatel
