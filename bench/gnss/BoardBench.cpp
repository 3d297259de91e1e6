// The data-collector board, bracket-protocol and "$J" drivers on a user's workload:
//  1. GSOF reports (position time, position, velocity, DOPs, sigmas and twelve satellites, one
//     report in two pages per epoch) framed by the port's framer, sum-checked, assembled, decoded
//     and published, beside RTKLIB's convbin -r rt17 on the same file (it frames and sum-checks
//     each packet and walks the same GSOF records);
//  2. position and RTK-status blocks of the bracket protocol framed, CRC-checked and decoded,
//     beside a bare CRC-16 pass over the same bytes (the floor);
//  3. the NMEA sentences of two recorded receivers through the "$J" driver's parser, beside
//     gpsd's gpsdecode on the same bytes;
//  4. corrections packed into "[PACKB]" blocks: bytes per second and the cost of one block.
//   bench_gnss_boards [epochs]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/gnss/drivers/G2Hemisphere.h"
#include "app/gnss/drivers/G2Navcom.h"
#include "app/gnss/drivers/G2Trimble.h"
#include "bench/BenchShort.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/gnss/BoardScript.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NavcomScript.h"

namespace {
using namespace tw::testing;
double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
// Every framed message of the bytes through the driver's parser.
long Run(G2Base& driver, const std::string& bytes, int mode, const char* terminators) {
  CPortFramer framer;
  framer.SetReadMode(mode);
  framer.SetTerminators(terminators);
  long messages = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    bool done = false;
    at += framer.FeedSome(reinterpret_cast<const uint8_t*>(bytes.data()) + at, bytes.size() - at, 0, &done);
    if (!done) continue;
    const std::string_view m = framer.Message();
    driver.ParseData(m.data(), static_cast<int>(m.size()));
    ++messages;
  }
  return messages;
}
}  // namespace

int main(int argc, char** argv) {
  const int epochs = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(200000, 2000);
  FakeG2Host host;
  CGPSConfig config;

  // 1. GSOF reports.
  std::string stream;
  const double k = M_PI / 180.0;
  for (int i = 0; i < epochs; ++i) {
    std::string r = GsofRecord(1, BeU32(302400000u + 50u * i) + BeU16(2150) + std::string("\x0C\x01\x07", 3));
    r += GsofRecord(8, std::string(1, 1) + BeF32(1.25f) + BeF32(1.0f) + BeF32(0.0f));
    r += GsofRecord(9, BeF32(1.5f) + BeF32(0.9f) + BeF32(1.2f) + BeF32(1.0f));
    r += GsofRecord(12, BeF32(0.5f) + BeF32(0.01f) + BeF32(0.02f) + BeF32(0) + BeF32(0.03f) + BeF32(0) + BeF32(0) +
                            BeF32(0) + BeF32(1) + BeU16(1));
    std::string sats(1, 12);
    for (int s = 0; s < 12; ++s) sats += std::string{static_cast<char>(s + 1), 0x47, 0, 40} + BeU16(100) + "\xB0\xA0";
    r += GsofRecord(14, sats);
    r += GsofRecord(2, BeF64((47.0 + i * 1e-9) * k) + BeF64(8.0 * k) + BeF64(500.0));
    for (const auto& p : GsofPages(r, 160, i & 0xFF)) stream += p;
  }
  const std::string gsofPath = "/tmp/bench_gnss_gsof.rt17";
  std::ofstream(gsofPath, std::ios::binary) << stream;
  G2Trimble trimble(&config, nullptr);
  auto t0 = std::chrono::steady_clock::now();
  const long packets = Run(trimble, stream, 8, "\x03");
  const double ours = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  const int rc =
      std::system(("cd /tmp && convbin -r rt17 -o /tmp/bench_gnss_gsof.obs " + gsofPath + " >/dev/null 2>&1").c_str());
  const double convbin = Seconds(t0);
  std::printf("GSOF reports: %d epochs, %ld packets, %.1f MB\n", epochs, packets, stream.size() / 1e6);
  std::printf("  ours (frame, sum, pages, decode, publish)  %.3f s, %.0f epochs/s (%d sum failures)\n", ours,
              epochs / ours, trimble.m_ChecksumFailures.load());
  std::printf("  convbin -r rt17                            %.3f s (exit %d), %.0f epochs/s\n", convbin, rc,
              epochs / convbin);
  std::printf("  ratio ours/convbin                         %.2f (target >= 0.5)\n", convbin / ours);
  std::remove(gsofPath.c_str());

  // 2. Bracket-protocol blocks.
  std::string blocks;
  NavcomPvt v;
  for (int i = 0; i < epochs; ++i) {
    v.latitude = 47.0 + i * 1e-9;
    blocks += NavcomBlock("PVT1B", 1500, 1000u * i, NavcomPvtPayload(v));
    blocks += NavcomBlock("RTKSTATUS1B", 1500, 1000u * i, std::string(20, '\x01'));
  }
  G2Navcom navcom(&config, nullptr);
  t0 = std::chrono::steady_clock::now();
  const long read = Run(navcom, blocks, 256, "\r\n");
  const double navOurs = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  unsigned sink = G2Navcom::Crc16(reinterpret_cast<const unsigned char*>(blocks.data()), blocks.size());
  const double floor = Seconds(t0);
  std::printf("Bracket blocks: %ld messages, %.1f MB\n", read, blocks.size() / 1e6);
  std::printf("  ours (frame, CRC, decode, publish)         %.3f s, %.0f blocks/s (%d CRC failures)\n", navOurs,
              2.0 * epochs / navOurs, navcom.m_ChecksumFailures.load());
  std::printf("  bare CRC-16 over the bytes                 %.3f s (crc %04X)\n", floor, sink);
  std::printf("  ratio floor/ours                           %.2f\n", floor / navOurs);

  // 3. NMEA of two recorded receivers through the "$J" driver.
  std::string corpus;
  for (const char* name : {"isync.log", "polarx2.log"}) {
    std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::istringstream lines(s.str());
    for (std::string l; std::getline(lines, l);)
      if (!l.empty() && l[0] == '$') corpus += (l.back() == '\r' ? l.substr(0, l.size() - 1) : l) + "\r\n";
  }
  std::string nmea;
  while (nmea.size() < 20u * 1000 * 1000) nmea += corpus;
  const std::string nmeaPath = "/tmp/bench_gnss_hemisphere.nmea";
  std::ofstream(nmeaPath, std::ios::binary) << nmea;
  G2Hemisphere hemisphere(&config, nullptr);
  t0 = std::chrono::steady_clock::now();
  const long sentences = Run(hemisphere, nmea, 1, "\r\n");
  const double hOurs = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  const int grc = std::system(("gpsdecode < " + nmeaPath + " > /dev/null").c_str());
  const double gpsd = Seconds(t0);
  std::printf("NMEA of two receivers: %ld messages, %.1f MB\n", sentences, nmea.size() / 1e6);
  std::printf("  ours (frame, check, parse, publish)        %.3f s, %.0f sentences/s\n", hOurs, sentences / hOurs);
  std::printf("  gpsdecode                                  %.3f s (exit %d)\n", gpsd, grc);
  std::printf("  ratio ours/gpsdecode                       %.2f (target >= 1)\n", gpsd / hOurs);
  std::remove(nmeaPath.c_str());

  // 4. "[PACKB]" packing.
  std::string rtcm(5000, '\0');
  for (size_t i = 0; i < rtcm.size(); ++i) rtcm[i] = static_cast<char>(i * 7);
  const int rounds = 20000;
  size_t packed = 0;
  t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (size_t at = 0; at < rtcm.size(); at += 512)
      packed += G2Navcom::PackBlock(reinterpret_cast<const unsigned char*>(rtcm.data()) + at,
                                    static_cast<int>(std::min<size_t>(512, rtcm.size() - at)))
                    .size();
  const double pack = Seconds(t0);
  std::printf(
      "[PACKB] packing: %.1f MB/s of corrections, %.2f us per 512-byte block (5 kB/s needs %.4f %% of a core)\n",
      rounds * 5000.0 / pack / 1e6, pack / (rounds * 10.0) * 1e6, 5000.0 / (rounds * 5000.0 / pack) * 100.0);
  return packed == 0;
}
