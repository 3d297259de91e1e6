// Receiver bytes under fuzzing for the drivers of the sentence-reply receivers: the input is
// framed as text lines and every line reaches each parser as the monitor thread would hand it
// over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/gnss/drivers/G2Leica.h"
#include "app/totalstation/PortFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CGPSConfig config;
  static G2Leica leica(&config, nullptr, 0, 0);
  G2Base* const drivers[] = {&leica};
  CPortFramer framer;
  framer.SetReadMode(1);
  framer.SetTerminators("\r\n");
  for (size_t i = 0; i < size; ++i) {
    if (!framer.Feed(data[i], 0)) continue;
    const std::string message(framer.Message());  // zero-terminated, as the port's slot
    for (G2Base* d : drivers) d->ParseData(message.c_str(), static_cast<int>(message.size()));
  }
  return 0;
}
