// Parse rate of the generic NMEA driver beside gpsd's decoder on the same bytes: the "$GP"
// sentences of five recorded receivers, repeated to a million sentences.
//   bench_gnss_parse [sentences]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/gnss/G2NMEA.h"
#include "bench/BenchShort.h"

int main(int argc, char** argv) {
  const size_t target = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : tw::bench::Pick<size_t>(1000000, 10000);
  std::vector<std::string> lines;
  for (const char* log : {"ac12.log", "isync.log", "polarx2.log", "rst39.log", "nmea-fuzzy-cases.log"}) {
    std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + log);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("$GP", 0) == 0) lines.push_back(line);
    }
  }
  if (lines.empty()) {
    std::fprintf(stderr, "no sentences found under %s\n", TW_SHARED_DATA_DIR);
    return 1;
  }
  std::vector<std::string> feed;
  feed.reserve(target);
  for (size_t i = 0; feed.size() < target; ++i) feed.push_back(lines[i % lines.size()]);
  const std::string path = "/tmp/bench_gnss_parse.nmea";
  {
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : feed) out << l << "\r\n";
  }
  CGPSConfig config;
  G2NMEA driver(&config, nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const std::clock_t c0 = std::clock();
  long handled = 0;
  for (const auto& l : feed) handled += driver.ParseData(l.c_str(), static_cast<int>(l.size()));
  const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double oursCpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  const std::string command = "gpsdecode < " + path + " > /dev/null";
  const auto g0 = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double gpsd = std::chrono::duration<double>(std::chrono::steady_clock::now() - g0).count();
  std::printf("sentences            %zu (%zu distinct)\n", feed.size(), lines.size());
  std::printf("G2NMEA::ParseData    %.3f s wall, %.3f s CPU, %.0f sentences/s (%ld handled, %d bad checksums)\n", ours,
              oursCpu, feed.size() / ours, handled, driver.m_ChecksumFailures.load());
  std::printf("gpsdecode            %.3f s wall (exit %d), %.0f sentences/s\n", gpsd, rc, feed.size() / gpsd);
  std::printf("ratio (ours/gpsd)    %.2f\n", (feed.size() / ours) / (feed.size() / gpsd));
  std::remove(path.c_str());
  return 0;
}
