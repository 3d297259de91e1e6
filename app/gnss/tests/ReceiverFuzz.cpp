// Receiver bytes under fuzzing: the input goes through the port framer once per protocol family,
// framed as that family's port mode frames it (NovAtel text lines and binary logs, GRIL lines,
// STX/ETX board packets with GSOF pages, bracket lines and CRC-16 blocks, "$J" replies and NMEA
// sentences, the V30 unit's "$$" frames); every framed message reaches the parser as the monitor
// thread would hand it over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/gnss/drivers/G2Hemisphere.h"
#include "app/gnss/drivers/G2Javad.h"
#include "app/gnss/drivers/G2Navcom.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnss/drivers/G2TBD900.h"
#include "app/gnss/drivers/G2Trimble.h"
#include "app/totalstation/PortFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CGPSConfig config;
  static G2Novatel5 novatel(&config, nullptr);
  static G2Javad javad(&config, nullptr);
  static G2Trimble trimble(&config, nullptr);
  static G2TBD900 board(&config, nullptr);
  static G2Navcom navcom(&config, nullptr);
  static G2Hemisphere hemisphere(&config, nullptr);
  struct Pass {
    int mode;
    const char* terminators;
    G2Base* driver;
  } passes[] = {{128, "\r\n", &novatel}, {1, "\r\n", &javad},      {8, "\x03", &trimble}, {8, "\x03", &board},
                {256, "\r\n", &navcom},  {1, "\r\n", &hemisphere}, {512, "", nullptr}};
  for (const Pass& pass : passes) {
    CPortFramer framer;
    framer.SetReadMode(pass.mode);
    framer.SetTerminators(pass.terminators);
    for (size_t i = 0; i < size; ++i) {
      if (!framer.Feed(data[i], 0)) continue;
      const std::string message(framer.Message());  // zero-terminated, as the port's slot
      if (pass.driver) {
        pass.driver->ParseData(message.c_str(), static_cast<int>(message.size()));
      } else {
        board.ParseV30Reply(reinterpret_cast<const unsigned char*>(message.data()), static_cast<int>(message.size()));
      }
    }
  }
  return 0;
}
