#pragma once
// A total-station object linked over a pseudo-terminal ("COM8:", 38400 baud) to the line
// instrument simulator of one protocol family, for the end-to-end tests of the line protocols.
// The link runs on a test clock: the protocol's pauses pass at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/PseudoTerminal.h"

// Disconnects and checks that the disconnect waited out no time-out and ended the link. The
// clock stands still meanwhile: a wait of the link's threads (a status poll's reply wait) can end
// only by what it waits for, the disconnect's stop, never at its time-out; a wait or pause of the
// disconnect itself ends at once at its time-out (NothingComes) and moves the clock on, or adds
// to the pauses, which the check sees. A thread the disconnect gave up joining stays running.
inline void ExpectDisconnectWaitsOutNothing(tw::testing::PortTestClock& clock, T2& t2) {
  clock.Hold();
  const int64_t start = clock.SteadyMs(), paused = clock.PausedMs();
  {
    tw::testing::PortTestClock::NothingComes nothing(clock);
    t2.Disconnect();
  }
  EXPECT_EQ(clock.SteadyMs() - start, 0) << "the disconnect waited out a time-out";
  EXPECT_EQ(clock.PausedMs() - paused, 0) << "the disconnect paused";
  EXPECT_EQ(t2.StatusThreadRunning(), 0);
  EXPECT_EQ(t2.ReceiveThreadRunning(), 0);
  EXPECT_EQ(t2.PortsOpen(), 0);
  EXPECT_EQ(t2.IsConnected(), 0);
  clock.Flow();
}

// Maps "COM8:" to the pseudo-terminal and sets the object up for the model on it.
inline void LinkOnCom8(tw::testing::PseudoTerminal& pty, T2& t2, T2Host& host, uint32_t code) {
  pty.MapTo(L"COM8:");
  t2.SetHost(&host);
  t2.SelectModel(code);
  T2PortSettings s;
  s.port = 8;
  s.baud = 38400;
  t2.SetPortSettings(s);
}

class LineLink {
 public:
  using Family = tw::testing::LineInstrumentSimulator::Family;
  LineLink(Family family, uint32_t code) : sim(pty, family) { LinkOnCom8(pty, t2, host, code); }
  ~LineLink() { t2.Disconnect(); }
  LineLink(const LineLink&) = delete;
  LineLink& operator=(const LineLink&) = delete;
  // Sends a command whose answer the simulator gives as reply.
  int Exchange(const char* command, const std::string& reply, int wait = 1) {
    sim.SetNextReply(reply);
    return t2.SendCommand(command, 0, t2.ModelCopy().separator, wait);
  }

  // Aims the simulator at a target, connects, measures it with distance (kind 1) and angles only
  // (kind 2), and checks both against the aim. Call through ASSERT_NO_FATAL_FAILURE.
  void MeasureAimedTarget(TSObservation& obs, TSObservation& angles) {
    ASSERT_TRUE(pty.ok());
    sim.Aim(123.5, 87.25, 42.123);
    ASSERT_EQ(t2.Connect(), 1);
    ASSERT_EQ(t2.Measure(obs, 1), 1) << t2.LastMeasureError();
    EXPECT_NEAR(obs.HorizAngle, 123.5, 1e-9);
    EXPECT_NEAR(obs.Zenith, 87.25, 1e-9);
    EXPECT_NEAR(obs.SlopeDist, 42.123, 1e-9);
    ASSERT_EQ(t2.Measure(angles, 2), 1);
    EXPECT_NEAR(angles.HorizAngle, 123.5, 1e-9);
  }
  // Disconnects without waiting out a time-out (ExpectDisconnectWaitsOutNothing).
  void DisconnectQuickly() { ExpectDisconnectWaitsOutNothing(clock, t2); }

  tw::testing::PortTestClock clock;
  tw::testing::PseudoTerminal pty;
  tw::testing::LineInstrumentSimulator sim;
  ScriptedT2Host host;
  T2 t2;
};
