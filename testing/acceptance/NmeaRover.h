#pragma once
// A GNSS rover for the flows: the NMEA simulator streaming one GGA sentence (its checksum and
// line end added) five times a second, and the session's options that give its terminal to the
// program's COM9 (the port of kRoverSettings). Made before the session, as a simulator the flow
// talks to is; a test checks ok() before it runs a session.

#include <string>

#include "testing/acceptance/Driver.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

namespace tw::acceptance {

struct NmeaRover {
  tw::testing::NmeaSimulator sim{9600};
  SessionOptions options;
  explicit NmeaRover(const std::string& gga) {
    sim.SetScript({tw::testing::Nmea(gga, true)}, 200);
    options.environment["TW_COM9"] = sim.slavePath();
  }
  bool ok() const { return sim.ok(); }
};

}  // namespace tw::acceptance
