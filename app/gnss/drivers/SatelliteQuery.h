#pragma once
// The answer of a GNSS receiver to a one-off satellite query in NMEA sentences, as the NovAtel
// and GRIL drivers ask for it: "$GPGSA" (or two "$GNGSA" with GLONASS) lists the satellites
// used, the "$GPGSV" cycle (and then the "$GLGSV" cycle) the satellites in view. Numbers 33 to
// 64 are SBAS satellites and are stored raised by 87 (120 to 151).
//
// Threads: Start runs on the caller before the query is sent; Read on the monitor thread.

#include <atomic>
#include <vector>

#include "app/gnss/G2Data.h"

class SatelliteQuery {
 public:
  enum Outcome {
    kNone,     // not a sentence of the query
    kTaken,    // read, the query goes on
    kAnswers,  // the used list is complete: the sentence answers the query
    kFinished  // the satellite list is complete (used flags set, sorted): publish and answer
  };
  // A new query: the next "$GNGSA" starts the used list again.
  void Start() { m_gnssGsaSeen = 0; }
  Outcome Read(const CString& line, G2DataSatelliteList& list);
  bool GlonassSeen() const { return m_gnssGsaSeen.load() != 0; }
  const std::vector<int>& Used() const { return m_used; }

 private:
  void AddUsed(const CString& line);
  std::atomic<int> m_gnssGsaSeen{0};
  std::vector<int> m_used;  // growable; one GSA adds at most its 12 fields
};
