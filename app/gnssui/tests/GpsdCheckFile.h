#pragma once
// Reads gpsd's decode of a real receiver log (a ".chk" file of JSON reports) into receiver
// records: each TPV report with a 3-D position becomes an autonomous fix, each SKY report a
// satellite list (signal strength as the first signal). Tests and demos feed dialogs with them.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/gnss/G2Data.h"
#include "app/gnss/GnssTime.h"

namespace gpsdcheck {

inline bool Field(const std::string& text, const std::string& key, double& value) {
  const size_t at = text.find("\"" + key + "\":");
  if (at == std::string::npos) return false;
  value = std::strtod(text.c_str() + at + key.size() + 3, nullptr);
  return true;
}

// "2035-02-02T18:11:41.000Z" as a time value; 0 when there is none.
inline int64_t Time(const std::string& line) {
  const size_t at = line.find("\"time\":\"");
  if (at == std::string::npos) return 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(line.c_str() + at + 8, "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
  return gnss::UtcFromFields(y, mo, d, h, mi, s);
}

inline std::vector<G2Data> ReadFixes(const std::string& path) {
  std::vector<G2Data> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    G2Data f;
    double eph = 0, epv = 0;
    if (line.find("\"TPV\"") == std::string::npos || !Field(line, "lat", f.Position.Latitude) ||
        !Field(line, "lon", f.Position.Longitude) || !Field(line, "altHAE", f.Position.Height))
      continue;
    if (!Field(line, "eph", eph)) eph = 5.0;
    if (!Field(line, "epv", epv)) epv = 1.5 * eph;
    f.Kind = 1;
    f.Position.Time = Time(line);
    f.Position.SigmaNorth = f.Position.SigmaEast = eph;
    f.Position.SigmaHeight = epv;
    f.Position.SolutionType = gnss::kSolAutonomous;
    f.Satellites.SatellitesUsed = 8;
    f.Satellites.PDOP = 1.9;
    f.Satellites.HDOP = 1.1;
    f.Satellites.VDOP = 1.6;
    out.push_back(f);
  }
  return out;
}

inline std::vector<G2DataSatelliteList> ReadSkies(const std::string& path) {
  std::vector<G2DataSatelliteList> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"SKY\"") == std::string::npos) continue;
    G2DataSatelliteList list;
    list.SignalMask = 1;
    double v = 0;
    if (Field(line, "pdop", v)) list.PDOP = v;
    if (Field(line, "uSat", v)) list.SatellitesUsed = static_cast<int>(v);
    for (size_t at = line.find("{\"PRN\""); at != std::string::npos; at = line.find("{\"PRN\"", at + 1)) {
      const std::string one = line.substr(at, line.find('}', at) - at);
      G2DataSatellite s;
      double prn = 0, el = 0, az = 0, ss = 0;
      Field(one, "PRN", prn);
      Field(one, "el", el);
      Field(one, "az", az);
      Field(one, "ss", ss);
      s.Prn = static_cast<int>(prn);
      s.Elevation = static_cast<int>(el);
      s.Azimuth = static_cast<int>(az);
      s.Signal[0] = ss;
      s.Used = one.find("\"used\":true") != std::string::npos ? 1 : 0;
      list.Add(s);
    }
    out.push_back(list);
  }
  return out;
}

}  // namespace gpsdcheck
