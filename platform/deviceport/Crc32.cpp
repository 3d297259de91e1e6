#include "platform/deviceport/Crc32.h"

#include <array>
#include <cstring>

namespace deviceport {

namespace {
using Tables = std::array<std::array<uint32_t, 256>, 8>;

// Table k gives the register's change for a byte followed by k zero bytes.
const Tables& SliceTables() {
  static const Tables tables = [] {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t x = i;
      for (int k = 0; k < 8; ++k) x = (x & 1) ? (x >> 1) ^ 0xEDB88320u : x >> 1;
      t[0][i] = x;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  return tables;
}
}  // namespace

uint32_t Crc32(const unsigned char* data, size_t length, uint32_t crc) {
  const Tables& t = SliceTables();
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    // The bytes in the order they come, as a little-endian reading gives them.
    const uint32_t a = crc ^ (static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
                              static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24);
    const uint32_t b = static_cast<uint32_t>(data[i + 4]) | static_cast<uint32_t>(data[i + 5]) << 8 |
                       static_cast<uint32_t>(data[i + 6]) << 16 | static_cast<uint32_t>(data[i + 7]) << 24;
    crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
          t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  for (; i < length; ++i) crc = (crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF];
  return crc;
}

}  // namespace deviceport
