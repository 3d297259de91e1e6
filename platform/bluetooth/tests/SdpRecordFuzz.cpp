// Service records as a device's SDP server sends them, under fuzzing: each input is one
// record's attribute list, read for its RFCOMM channel.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bluetooth/Rfcomm.h"

// The library tells the system log about every record it cannot read; here that goes nowhere
// (without a log daemon each attempt to reach one costs a socket and its failure).
extern "C" void __syslog_chk(int, int, const char*, ...) {}
extern "C" void syslog(int, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::uint8_t> channels;
  tw::bluetooth::SerialPortChannelOfRecord(data, size, channels);
  return 0;
}
