// Prints what a receiver driver decodes from a recorded stream, to the last bit: the stream is
// framed as the port frames it for that driver, every message goes to the driver's parser as
// the monitor thread hands it over, and after each message the parser's answer, the checksum
// count and every field of the published record that changed are printed (doubles as %.17g).
// Two builds that print the same text for the same files decode them alike.
//   tw_gnss_decode_dump DRIVER FILE...      DRIVER: nmea, hemisphere, thales or novatel
//   tw_gnss_decode_dump novatel-sample FILE  writes a NovAtel stream of every kind of frame
// The time of a fix that carries no date depends on today's date; run both builds on one day.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "app/gnss/G2NMEA.h"
#include "app/gnss/drivers/G2Hemisphere.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnss/drivers/G2Thales.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NovatelText.h"

namespace {

std::string Number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

std::string Text(const CString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) {
    const unsigned c = static_cast<unsigned>(s[i]);
    if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else {
      char b[12];
      std::snprintf(b, sizeof b, "\\u%04X", c);
      out += b;
    }
  }
  return out;
}

// The record as lines "name=value", in a fixed order.
std::string Describe(const G2Data& d) {
  std::ostringstream o;
  const G2DataPosition& p = d.Position;
  o << "status=" << Text(d.ReceiverStatus) << "\n";
  o << "time=" << p.Time << "\nlat=" << Number(p.Latitude) << "\nlon=" << Number(p.Longitude)
    << "\nheight=" << Number(p.Height) << "\nantenna=" << Number(p.AntennaHeight) << "," << p.AntennaApplied
    << "\nsigmas=" << Number(p.SigmaNorth) << "," << Number(p.SigmaEast) << "," << Number(p.SigmaHeight)
    << "\nspeed=" << Number(p.Speed) << "\ncourse=" << Number(p.Course) << "\nsolution=" << p.SolutionType
    << "\nbaseline=" << Number(p.BaselineX) << "," << Number(p.BaselineY) << "," << Number(p.BaselineZ) << "\ncov=";
  for (double c : p.Covariance) o << Number(c) << ",";
  const G2DataCorrection& c = d.Correction;
  o << "\nstation=" << Text(c.StationId) << "\nage=" << Number(c.Age) << "\nref=" << Number(c.RefLatitude) << ","
    << Number(c.RefLongitude) << "," << Number(c.RefHeight) << "\nlink=" << Text(c.LinkStatus) << "\n";
  const G2DataSatelliteList& s = d.Satellites;
  o << "dops=" << Number(s.PDOP) << "," << Number(s.HDOP) << "," << Number(s.VDOP) << "\nused=" << s.SatellitesUsed
    << "\nsatellites=" << s.GetCount() << ":";
  for (int i = 0; i < s.GetCount(); ++i) {
    const G2DataSatellite* t = s.GetAt(i);
    o << " " << t->Prn << "/" << t->Elevation << "/" << t->Azimuth << "/" << Number(t->Signal[0]) << "/" << t->Used
      << "/" << t->System;
  }
  o << "\n";
  for (int i = 0; i < 10; ++i) o << "info" << i << "=" << Text(d.Hardware.InfoText[i]) << "\n";
  o << "lband=" << Text(d.LBand.TrackingStatus) << "," << Number(d.LBand.SignalToNoise) << "\n";
  return o.str();
}

// The lines of now that differ from before (same order, same count).
std::string Changes(const std::string& before, const std::string& now) {
  std::istringstream a(before), b(now);
  std::string x, y, out;
  while (std::getline(b, y)) {
    if (!std::getline(a, x)) x.clear();
    if (x != y) out += "  " + y + "\n";
  }
  return out;
}

// Binary position, dilution and baseline logs; logs longer than a port message (a tracking
// status of 2,500 bytes), damaged ones (a flipped body bit, a cut frame, a zero length), bodies
// holding the sync bytes, ASCII logs and NMEA sentences between them.
std::string NovatelSample() {
  namespace nv = tw::testing::novatel;
  std::string s;
  for (int i = 0; i < 300; ++i) {
    const uint32_t ms = 345600000u + 50u * static_cast<uint32_t>(i);
    s += nv::Binary(42,
                    nv::BestPosBody(0, i % 2 ? 50 : 16, 51.1 + i * 1e-7, -114.0 - i * 1e-7, 1000.0 + i, 0.01f, 0.02f,
                                    0.03f, 1.5f, static_cast<uint8_t>(i % 12)),
                    2230, ms);
    s += nv::Binary(174, nv::PsrDopBody(1.9f + i * 0.01f, 1.1f), 2230, ms);
    s += nv::Binary(686, nv::BslnXyzBody(10.0 + i, 20.0, 30.0, 0.01f, 0.01f, 0.02f), 2230, ms);
    if (i % 10 == 0) s += nv::Binary(83, std::string(2500 + i, static_cast<char>(i)), 2230, ms);
    if (i % 17 == 0) s += nv::Binary(1045, std::string(1900 + i, '\x55'), 2230, ms);
    if (i % 7 == 0) {
      std::string bad = nv::Binary(42, nv::BestPosBody(0, 16, 1.0, 2.0, 3.0, 1, 1, 1, 0, 8));
      bad[40] ^= 0x10;
      s += bad;
    }
    if (i % 11 == 0) s += nv::Binary(42, nv::BestPosBody(0, 16, 1.0, 2.0, 3.0, 1, 1, 1, 0, 8)).substr(0, 50);
    if (i % 13 == 0) s += std::string("\xAA\x44\x12\x1C\x2A\x00\x00\x20\x00\x00", 10);
    if (i % 5 == 0)
      s += nv::Binary(686, nv::BslnXyzBody(1.0, 2.0, 3.0, 0.1f, 0.1f, 0.1f) + "\xAA\x44\x12\x1C", 2230, ms);
    if (i % 9 == 0)
      s += nv::Ascii("BESTPOSA",
                     "SOL_COMPUTED,SINGLE,51.1,-114.0,1000.0,0.0,WGS84,1.0,1.0,2.0,\"0\",0.0,0.0,10,9,9,9,0,0,0,0", i);
    if (i % 6 == 0) s += "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s nmea|hemisphere|thales|novatel FILE...\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  if (kind == "novatel-sample") {
    std::ofstream(argv[2], std::ios::binary) << NovatelSample();
    return 0;
  }
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  std::unique_ptr<G2Base> driver;
  int mode = CPortFramer::kText;
  if (kind == "nmea") driver = std::make_unique<G2NMEA>(&config, nullptr);
  else if (kind == "hemisphere") driver = std::make_unique<G2Hemisphere>(&config, nullptr);
  else if (kind == "thales") driver = std::make_unique<G2Thales>(&config, nullptr);
  else if (kind == "novatel")
    driver = std::make_unique<G2Novatel5>(&config, nullptr), mode = CPortFramer::kBinaryAA4412;
  else {
    std::fprintf(stderr, "no such driver: %s\n", argv[1]);
    return 2;
  }
  std::string last = Describe(G2Data());
  for (int f = 2; f < argc; ++f) {
    std::ifstream in(argv[f], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[f]);
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("== %s\n", argv[f]);
    CPortFramer framer;
    framer.SetReadMode(mode);
    framer.SetTerminators("\r\n");
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    long message = 0;
    for (size_t i = 0; i < bytes.size();) {
      bool done = false;
      i += framer.FeedSome(b + i, bytes.size() - i, 0, &done);
      if (!done) continue;
      const std::string m(framer.Message());  // zero-terminated, as the port's slot
      if (m.empty()) continue;
      const int r = driver->ParseData(m.c_str(), static_cast<int>(m.size()));
      G2Data d;
      driver->GetLatestData(d);
      const std::string now = Describe(d);
      std::printf("%ld r=%d bad=%d len=%zu\n%s", ++message, r, driver->m_ChecksumFailures.load(), m.size(),
                  Changes(last, now).c_str());
      last = now;
    }
  }
  return 0;
}
