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

}  // namespace tw::testing
