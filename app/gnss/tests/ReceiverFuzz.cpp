// Receiver bytes under fuzzing: the input goes through the port framer once per protocol family,
// framed as that family's port mode frames it (NovAtel text lines and binary logs, GRIL lines,
// STX/ETX board packets with GSOF pages, bracket lines and CRC-16 blocks, "$J" replies and NMEA
// sentences, the V30 unit's "$$" frames, the host units' '^' and '$' packets); every framed
// message reaches the parser as the monitor thread would hand it over. The host units' replies
// count only while a packet waits: the input's first byte picks the waiting packet.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/gnss/drivers/G2Hemisphere.h"
#include "app/gnss/drivers/G2Javad.h"
#include "app/gnss/drivers/G2Navcom.h"
#include "app/gnss/drivers/G2Novatel3.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnss/drivers/G2TBD900.h"
#include "app/gnss/drivers/G2Topcon.h"
#include "app/gnss/drivers/G2Trimble.h"
#include "platform/deviceport/PortFramer.h"

namespace {

// A host unit's board: its packet parsers, with a packet waiting.
class HostUnit : public G2Novatel5 {
 public:
  using G2Novatel5::G2Novatel5;
  int Parse(int mode, const std::string& pending, const std::string& message) {
    SetPendingCommand(pending.data(), static_cast<int>(pending.size()));
    return ParseDevicePacket(mode, message.data(), static_cast<int>(message.size()));
  }
};

void HostUnitPackets(const uint8_t* data, size_t size) {
  static CGPSConfig config;
  static HostUnit unit(&config, nullptr);
  if (size == 0) return;
  static const int kCaretCodes[] = {1, 2, 3, 4, 5, 8, 17, 18, 24, 26, 33, 40, 50, 52, 66, 67, 68, 115};
  static const char kDollarCodes[] = {'4', '5', ';', '=', '>'};
  const unsigned char two = 2;
  const std::string caret =
      G2Base::BuildDevicePacket(kCaretCodes[data[0] % (sizeof kCaretCodes / sizeof *kCaretCodes)], &two, 1);
  const std::string dollar = G2Base::BuildModemPacket(kDollarCodes[data[0] % sizeof kDollarCodes], &two, 1);
  CPortFramer framer;
  framer.SetReadMode(64);
  for (size_t i = 1; i < size; ++i) {
    if (!framer.Feed(data[i], 0)) continue;
    unit.Parse(2, caret, std::string(framer.Message()));
  }
  // '$' replies: text lines, or the raw bytes the port hands over after a silence.
  CPortFramer lines;
  lines.SetReadMode(1);
  lines.SetTerminators("\r");
  for (size_t i = 1; i < size; ++i)
    if (lines.Feed(data[i], 0)) unit.Parse(3, dollar, std::string(lines.Message()));
  unit.Parse(3, dollar, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HostUnitPackets(data, size);
  static CGPSConfig config;
  static G2Novatel5 novatel(&config, nullptr);
  static G2Javad javad(&config, nullptr);
  static G2Trimble trimble(&config, nullptr);
  static G2TBD900 board(&config, nullptr);
  static G2Navcom navcom(&config, nullptr);
  static G2Hemisphere hemisphere(&config, nullptr);
  static G2Novatel3 oem3(&config, nullptr);
  static G2Topcon topcon(&config, nullptr);
  struct Pass {
    int mode;
    const char* terminators;
    G2Base* driver;
  } passes[] = {{128, "\r\n", &novatel}, {1, "\r\n", &javad},    {8, "\x03", &trimble},
                {8, "\x03", &board},     {256, "\r\n", &navcom}, {1, "\r\n", &hemisphere},
                {1, "\r\n", &oem3},      {1, "\r\n", &topcon},   {512, "", nullptr}};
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
