// Instrument bytes under fuzzing: the first byte picks a read mode and the instrument family,
// the rest goes through the framer; every framed message goes through the field helpers and
// the family's reply parser, with a pending command picked by the message's last byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/deviceport/PortFramer.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"

// Checks no results: an input fails only by a crash, a hang or a sanitizer's report. An empty
// input has no byte to choose the mode and family with, so it is passed over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kModes[] = {1, 2, 4, 8, 32, 64, 128, 256, 512, 3};
  static const uint32_t kModels[] = {0x10001, 0x40001, 0x40002,   0x40004,  0x4000001, 0x10002,  0x10004,
                                     0x10010, 0x10008, 0x1000002, 0x800001, 0x200001,  0x200004, 0x80002,
                                     0x80001, 0x20002, 0x2000001, 0x100001, 0x20001,   0x400001, 0x400002};
  // The entry is picked modulo the table's size, so adding one changes which command a saved input
  // runs with. The "\x01" literals stand apart because the C after them is a hex digit and would
  // be read into the escape.
  static const char* kPending[] = {"",
                                   "Ea\r\n",
                                   "Ee\r\n",
                                   "A\r\n",
                                   "B\r\n",
                                   "C\r\n",
                                   "Dq\r\n",
                                   "De\r\n",
                                   "/Dp 8\r\n",
                                   "/Dm 1\r\n",
                                   "p\r\n",
                                   "u\r\n",
                                   "GET/M/WI21\r\n",
                                   "GET/I/WI13\r\n",
                                   "CONF/90\r\n",
                                   "SET/160/0\r\n",
                                   "QUINDARO\r\n",
                                   "%R1Q,2108,2108:30000,1\r\n",
                                   "*ST1\r\n",
                                   "%R1Q,6021,6021:\r\n",
                                   "\x11",
                                   "FMS\r\n",
                                   "FMW\r\n",
                                   "?K00A\r\n",
                                   "RG\r\n",
                                   "RG,7\r\n",
                                   "RG,8\x04",
                                   "RG,32\x04",
                                   "PV,4=1\x04",
                                   "PV,20=0\x04",
                                   "TG\r\n",
                                   "Angle",
                                   "Angle\x03",
                                   "C12064\x03",
                                   "C31065\x03",
                                   "C32066\x03",
                                   "C10066\x03",
                                   "C50070\x03",
                                   "C56064\x03",
                                   "C51071\x03",
                                   "\x02O81\x03",
                                   "\x02Y91\x03",
                                   "\x02T86\x03",
                                   "\x02I1072\x03",
                                   "C067\x03",
                                   "e",
                                   "a",
                                   "DISTANCE",
                                   "\x01"
                                   "CT\x02?HAN\x03R\x04\r\n",
                                   "\x01"
                                   "CT\x02?CND\x03P\x04\r\n",
                                   "\x01"
                                   "CT\x02!TGTN\x03Z\x04\r\n"};
  // Built once and kept for the whole process, so state that SelectModel does not reset can pass
  // from one input to the next. The framer below is new for each input.
  static T2* t2 = new T2;
  t2->SelectModel(kModels[(data[0] >> 3) % (sizeof kModels / sizeof kModels[0])]);
  CPortFramer framer;
  // The 10 must match the number of entries in kModes. Mode, model and terminators share the bits
  // of one byte: 0x85 (133) gives kModes[3], which is 8, kModels[16] and no terminators.
  framer.SetReadMode(kModes[data[0] % 10]);
  framer.SetTerminators(data[0] & 0x80 ? "" : "\r\n\x03");
  uint32_t now = 0;
  for (size_t i = 1; i < size; ++i) {
    // The input sets its own pace: a byte whose low four bits are zero, such as '0' (0x30), comes
    // 600 ms after the one before, any other 1 ms after.
    now += data[i] & 0x0F ? 1 : 600;
    // Tick runs only if Feed completed nothing, and sees a time 501 ms past this byte, as if the
    // line had gone silent; now itself does not move.
    bool done = framer.Feed(data[i], now) || framer.Tick(now + 501);
    if (!done) continue;
    const std::string msg(framer.Message());
    std::string field;
    double d = 0;
    int n = 0;
    t2fields::CountFields(msg.c_str(), ',');
    t2fields::GetField(msg.c_str(), ',', data[i] % 8, field);
    t2fields::GetFieldDouble(msg.c_str(), ',', 3, d);
    t2fields::GetFieldInt(msg.c_str(), ':', 1, n);
    // The second number equals the first or is 16 more: 0x25 gives 5 and 5, 0x35 gives 5 and 21.
    t2fields::GetSubstringDouble(msg.c_str(), data[i] % 16, data[i] % 32, d);
    // Set before the dispatch, so that each message meets its own command and not the last one's.
    // data[i] is the byte just fed, which may be a terminator the message leaves out: a CR (13)
    // picks "GET/I/WI13".
    t2->SetPendingCommand(kPending[data[i] % (sizeof kPending / sizeof kPending[0])]);
    t2->DispatchReply(msg.c_str(), static_cast<int>(msg.size()), 0);
  }
  return 0;
}
