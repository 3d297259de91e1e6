#pragma once
// NMEA sentences for tests: a body gets its "$", its checksum and (optionally) CR LF.

#include <cstdio>
#include <string>

namespace tw::testing {

inline std::string Nmea(const std::string& body, bool lineEnd = false) {
  unsigned x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  char sum[4];
  std::snprintf(sum, sizeof sum, "%02X", x);
  return "$" + body + "*" + sum + (lineEnd ? "\r\n" : "");
}

// A GGA sentence with CR LF at a latitude and longitude (degrees north and east), an altitude
// above the geoid with no separation, and an NMEA fix quality (4 RTK fixed, 0 none).
inline std::string Gga(double latitude, double longitude, double altitude, int quality) {
  const auto minutes = [](double degrees, int width) {
    const int d = static_cast<int>(degrees);
    char out[32];
    std::snprintf(out, sizeof out, "%0*d%08.5f", width, d, (degrees - d) * 60.0);
    return std::string(out);
  };
  char body[200];
  std::snprintf(body, sizeof body, "GPGGA,120000,%s,N,%s,E,%d,08,0.9,%.3f,M,0.0,M,1.0,0012",
                minutes(latitude, 2).c_str(), minutes(longitude, 3).c_str(), quality, altitude);
  return Nmea(body, true);
}

}  // namespace tw::testing
