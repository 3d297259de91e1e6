// Receiver bytes under fuzzing: the input goes through the port framer twice, once framed as
// NovAtel text lines and binary logs for the NovAtel parser, once as text lines for the GRIL
// parser; every framed message reaches the parser as the monitor thread would hand it over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/gnss/drivers/G2Javad.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/totalstation/PortFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CGPSConfig config;
  static G2Novatel5 novatel(&config, nullptr);
  static G2Javad javad(&config, nullptr);
  struct Pass {
    int mode;
    G2Base* driver;
  } passes[] = {{128, &novatel}, {1, &javad}};
  for (const Pass& pass : passes) {
    CPortFramer framer;
    framer.SetReadMode(pass.mode);
    framer.SetTerminators("\r\n");
    for (size_t i = 0; i < size; ++i) {
      if (!framer.Feed(data[i], 0)) continue;
      const std::string message(framer.Message());  // zero-terminated, as the port's slot
      pass.driver->ParseData(message.c_str(), static_cast<int>(message.size()));
    }
  }
  return 0;
}
