/*
 * Turns the GSA and GSV sentences of one receiver answer into a sorted satellite list with used
 * flags. Read first gathers the used numbers in m_used and marks them in the list only at the
 * sentence that ends the cycle, so GSA has to arrive before the last GSV. Both kinds of number
 * pass through Sbas, which keeps them comparable.
 */
#include "app/gnss/drivers/SatelliteQuery.h"

#include <cwchar>
#include <cwctype>

#include "app/gnss/G2Base.h"

namespace {
int Sbas(int prn) { return prn >= 33 && prn <= 64 ? prn + 87 : prn; }
}  // namespace

void SatelliteQuery::AddUsed(const CString& line) {
  for (int i = 4; i <= 15; ++i) {
    CString f;
    if (!G2Base::GetField(line, i, f) || f.IsEmpty() || !iswdigit(f[0])) continue;
    m_used.push_back(Sbas(static_cast<int>(std::wcstol(f, nullptr, 10))));
  }
}

SatelliteQuery::Outcome SatelliteQuery::Read(const CString& line, G2DataSatelliteList& list) {
  Outcome outcome = kNone;
  if (line.Find(L"$GPGSA") >= 0) {
    m_used.clear();
    AddUsed(line);
    outcome = kAnswers;
  }
  if (line.Find(L"$GNGSA") >= 0) {
    // The first GNGSA after Start replaces the used numbers; a later one adds to them.
    if (!m_gnssGsaSeen) {
      m_gnssGsaSeen = 1;
      m_used.clear();
      AddUsed(line);
      outcome = kTaken;
    } else {
      AddUsed(line);
      outcome = kAnswers;
    }
  }
  const bool gps = line.Find(L"$GPGSV") >= 0;
  if (!gps && !(line.Find(L"$GLGSV") >= 0 && m_gnssGsaSeen)) return outcome;
  int count = 0, index = 0;
  if (!G2Base::GetFieldInt(line, 2, count) || !G2Base::GetFieldInt(line, 3, index)) return outcome;
  if (gps && index == 1) list.Clear();
  for (int k = 0; k < 4; ++k) {
    G2DataSatellite sat;
    if (!G2Base::GetFieldInt(line, 5 + 4 * k, sat.Prn) || !G2Base::GetFieldInt(line, 6 + 4 * k, sat.Elevation) ||
        !G2Base::GetFieldInt(line, 7 + 4 * k, sat.Azimuth))
      continue;
    sat.Prn = Sbas(sat.Prn);
    double snr = 0.0;
    G2Base::GetFieldDouble(line, 8 + 4 * k, snr);
    sat.Signal[0] = snr;
    sat.System = gps ? 1 : 2;
    list.Add(sat);
  }
  // Once GNGSA was seen, the last GPGSV leaves the list open for the GLGSV cycle to append to.
  if (index != count || (gps && m_gnssGsaSeen)) return kTaken;
  list.ClearUsedFlags();
  for (int prn : m_used) list.SetUsed(prn, 1);
  list.SortByPrn();
  return kFinished;
}
