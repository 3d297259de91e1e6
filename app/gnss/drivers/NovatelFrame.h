#pragma once
// The framing of NovAtel OEM4/OEMV logs: the 32-bit CRC of binary and ASCII logs and the check
// of one framed binary log (sync 0xAA 0x44 0x12, header length, message length, CRC).

#include <cstddef>
#include <cstdint>

namespace gnss::novatel {

constexpr int kBinaryHeaderMin = 28;
constexpr int kIdBestPos = 42;
constexpr int kIdPsrDop = 174;
constexpr int kIdBslnXyz = 686;

// The receiver's CRC-32 (reflected polynomial 0xEDB88320, register starting at crc, no final
// inversion): binary logs carry it over sync, header and body; ASCII logs over the text between
// "#" and "*".
uint32_t Crc32(const unsigned char* data, size_t length, uint32_t crc = 0);

enum class BinaryCheck { kNotBinary, kValid, kBadLength, kBadCrc };
// One message as the port framed it. A binary log is valid only when header length + body
// length + 4 equals the framed length and its CRC matches.
BinaryCheck CheckBinaryLog(const unsigned char* bytes, int length);

// Little-endian readers; the caller keeps the offset inside the buffer.
uint16_t Le16(const unsigned char* p);
uint32_t Le32(const unsigned char* p);
float LeFloat(const unsigned char* p);
double LeDouble(const unsigned char* p);

// WGS84 earth-centred coordinates (metres) to latitude, longitude (degrees) and ellipsoidal
// height (metres), as the boards report their reference stations.
void XyzToLlh(double x, double y, double z, double* latitude, double* longitude, double* height);

}  // namespace gnss::novatel
