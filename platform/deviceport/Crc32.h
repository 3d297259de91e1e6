#pragma once
// The 32-bit CRC of NovAtel logs: the reflected polynomial 0xEDB88320 with the register starting
// at crc (0 for a whole log) and no final inversion. Binary logs carry it over sync, header and
// body; ASCII logs over the text between "#" and "*". Eight bytes are taken at a time through
// eight tables (slicing by eight), so a log's CRC costs about a cycle a byte.

#include <cstddef>
#include <cstdint>

namespace deviceport {

uint32_t Crc32(const unsigned char* data, size_t length, uint32_t crc = 0);

}  // namespace deviceport
