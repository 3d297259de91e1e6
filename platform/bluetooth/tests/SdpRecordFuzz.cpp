// Service discovery (SDP) answers as a device sends them, under fuzzing, through our own reader
// of the format: each input is read as one service record (its attribute list), as a whole
// answer's attribute lists, and as one answer PDU whose records are then read.
// Findings kept in the corpus (tests/data/fuzz-sdp):
// - unbounded-*.bin: records the Bluetooth library's own reader (sdp_extract_pdu) allocated
//   for without end; the records are now read here and refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bluetooth/Rfcomm.h"
#include "platform/bluetooth/Sdp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::uint8_t> channels;
  tw::bluetooth::SerialPortChannelOfRecord(data, size, channels);
  tw::bluetooth::SerialPortChannelsOfSearch(data, size, channels);
  if (size >= 3) {
    std::vector<std::uint8_t> lists, continuation;
    std::string error;
    const auto transaction = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    if (tw::bluetooth::sdp::ReadSearchResponse(data, size, transaction, lists, continuation, error))
      tw::bluetooth::SerialPortChannelsOfSearch(lists.data(), lists.size(), channels);
  }
  for (std::uint8_t c : channels)
    if (c < 1 || c > 30) __builtin_trap();  // only channels 1 to 30 are taken
  return 0;
}
