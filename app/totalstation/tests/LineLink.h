#pragma once
// A total-station object linked over a pseudo-terminal ("COM8:", 38400 baud) to the line
// instrument simulator of one protocol family, for the end-to-end tests of the line protocols.

#include <cstdint>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

class LineLink {
 public:
  using Family = tw::testing::LineInstrumentSimulator::Family;
  LineLink(Family family, uint32_t code) : sim(pty, family) {
    pty.MapTo(L"COM8:");
    t2.SetHost(&host);
    t2.SelectModel(code);
    T2PortSettings s;
    s.port = 8;
    s.baud = 38400;
    t2.SetPortSettings(s);
  }
  ~LineLink() { t2.Disconnect(); }
  LineLink(const LineLink&) = delete;
  LineLink& operator=(const LineLink&) = delete;
  // Sends a command whose answer the simulator gives as reply.
  int Exchange(const char* command, const std::string& reply, int wait = 1) {
    sim.SetNextReply(reply);
    return t2.SendCommand(command, 0, t2.ModelCopy().separator, wait);
  }

  tw::testing::PseudoTerminal pty;
  tw::testing::LineInstrumentSimulator sim;
  ScriptedT2Host host;
  T2 t2;
};
