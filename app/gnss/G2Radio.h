#pragma once
// The radio-modem state record: what a radio query reads (channel table, frequency, power and its
// limits, protocols, scrambling, spacing) and what a programming writes. The driver holds one as
// scratch state; the radio page keeps its own copy and hands it over as the link record.

#include <string>

#include "platform/framework/values/CString.h"

struct G2RadioChannel {
  CString label;
  double value = 0;
};

class G2RadioInfo {
 public:
  static constexpr int kChannels = 60;
  static constexpr int kProtocolSlots = 50;
  // Numbers stored of the protocols a radio offers.
  static constexpr int kProtocolsKept = 48;
  static constexpr int kReplySize = 2000;

  int model = 1;
  int channelCount = 0;  // -1 while a "state freq" reply is the current frequency
  int currentChannel = 0;
  G2RadioChannel channels[kChannels];
  double frequency = 0;  // hertz
  int minPower = 0;      // milliwatts
  int maxPower = 0;
  int power = 0;
  int protocolCount = 0;
  int protocols[kProtocolSlots] = {};
  int protocol = 0;
  int modulation = 0;
  int scrambling = 0;
  int settingA = 0;
  int settingB = 0;
  int reserved1 = 0;
  int spacing = 0;  // hertz
  int reserved2 = 0;
  unsigned char reply[kReplySize] = {};
  int replyLength = 0;
  CString sourcetableText;

  // Everything but the reply buffer and the sourcetable text.
  void CopyFrom(const G2RadioInfo& source);
  // Adds a channel entry; false (nothing stored) once the table is full.
  bool AddChannel(const CString& label, double value);
};

// Model 1 with the channel, frequency, power limits and protocols cleared.
void ResetRadioInfo(G2RadioInfo& info);
