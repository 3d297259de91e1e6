// Receiver bytes under fuzzing for the drivers of the sentence-reply receivers ("$PLEIR",
// "$PASHR") and of the SBF
// receivers: the input is framed as text lines (and, for the SBF receivers, as text lines or SBF
// blocks) and every message reaches the parsers as the monitor thread would hand it over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/gnss/drivers/G2Altus.h"
#include "app/gnss/drivers/G2Leica.h"
#include "app/gnss/drivers/G2Thales.h"
#include "platform/deviceport/PortFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CGPSConfig config;
  static G2Leica leica(&config, nullptr, 0, 0);
  static G2Altus altus(&config, nullptr);
  static G2Thales thales(&config, nullptr);
  struct Pass {
    int mode;
    G2Base* driver;
  } passes[] = {{1, &leica}, {32, &altus}, {1, &thales}};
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
