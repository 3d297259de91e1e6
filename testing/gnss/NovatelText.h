#pragma once
// NovAtel OEM4/OEMV logs for tests, simulators and benchmarks, built after the public log
// layouts: binary logs (28-byte header, little-endian body, CRC-32) and ASCII logs
// ("#NAME,header;body*crc").

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/gnss/drivers/NovatelFrame.h"

namespace tw::testing::novatel {

inline void Put(std::string& s, const void* v, size_t n) { s.append(static_cast<const char*>(v), n); }
template <class T>
void PutLe(std::string& s, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the test hosts are little-endian, as the format
  Put(s, b, sizeof(T));
}

inline void AppendCrc(std::string& s) {
  const uint32_t crc = gnss::novatel::Crc32(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  PutLe(s, crc);
}

// One binary log with its 28-byte header and CRC.
inline std::string Binary(uint16_t id, const std::string& body, uint16_t week = 2230, uint32_t ms = 345600000) {
  std::string s("\xAA\x44\x12\x1C", 4);
  PutLe<uint16_t>(s, id);
  s.push_back(0);  // message type: binary, original
  s.push_back(static_cast<char>(0x20));
  PutLe<uint16_t>(s, static_cast<uint16_t>(body.size()));
  PutLe<uint16_t>(s, 0);                 // sequence
  s.push_back(static_cast<char>(0x50));  // idle time
  s.push_back(static_cast<char>(180));   // fine steering
  PutLe<uint16_t>(s, week);
  PutLe<uint32_t>(s, ms);
  PutLe<uint32_t>(s, 0);  // receiver status
  PutLe<uint16_t>(s, 0);
  PutLe<uint16_t>(s, 0x1234);
  s += body;
  AppendCrc(s);
  return s;
}

inline std::string BestPosBody(uint32_t status, uint32_t type, double lat, double lon, double hgt, float sn, float se,
                               float sh, float age, uint8_t used) {
  std::string b;
  PutLe(b, status);
  PutLe(b, type);
  PutLe(b, lat);
  PutLe(b, lon);
  PutLe(b, hgt);
  PutLe<float>(b, 0.0f);   // undulation
  PutLe<uint32_t>(b, 61);  // datum WGS84
  PutLe(b, sn);
  PutLe(b, se);
  PutLe(b, sh);
  b.append("0\0\0\0", 4);  // station id
  PutLe(b, age);
  PutLe<float>(b, 0.0f);                     // solution age
  b.push_back(static_cast<char>(used + 2));  // tracked
  b.push_back(static_cast<char>(used));
  b.append(6, '\0');
  return b;  // 72 bytes
}

inline std::string PsrDopBody(float pdop, float hdop) {
  std::string b;
  PutLe<float>(b, pdop + 0.5f);  // GDOP
  PutLe(b, pdop);
  PutLe(b, hdop);
  PutLe<float>(b, hdop);
  PutLe<float>(b, 1.0f);
  PutLe<float>(b, 10.0f);
  PutLe<uint32_t>(b, 0);
  return b;
}

inline std::string BslnXyzBody(double x, double y, double z, float sx, float sy, float sz) {
  std::string b;
  PutLe<uint32_t>(b, 0);
  PutLe<uint32_t>(b, 50);
  PutLe(b, x);
  PutLe(b, y);
  PutLe(b, z);
  PutLe(b, sx);
  PutLe(b, sy);
  PutLe(b, sz);
  b.append("0\0\0\0", 4);
  b.append(8, '\0');
  return b;  // 56 bytes
}

// "#NAME,COM1,<sequence>,50.0,FINESTEERING,<week>,<seconds>,00000000,0000,1234;body*crc\r\n".
inline std::string Ascii(const std::string& name, const std::string& body, int sequence = 0, int week = 2230,
                         double seconds = 345600.0) {
  char header[160];
  std::snprintf(header, sizeof header, "%s,COM1,%d,50.0,FINESTEERING,%d,%.3f,00000000,0000,1234;", name.c_str(),
                sequence, week, seconds);
  const std::string text = std::string(header) + body;
  const uint32_t crc = gnss::novatel::Crc32(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char tail[16];
  std::snprintf(tail, sizeof tail, "*%08x\r\n", crc);
  return "#" + text + tail;
}

}  // namespace tw::testing::novatel
