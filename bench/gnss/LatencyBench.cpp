// Byte to user interface: GGA sentences of a recorded 10 Hz receiver (rst39.log) played into a
// pseudo-terminal at 10 and 20 Hz; the time from a sentence's last byte written to the map's
// live-position call, through port, driver and manager. The process's CPU includes the
// simulator's thread.
//   bench_gnss_latency [seconds per rate]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/gnss/G2.h"
#include "bench/BenchShort.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"

namespace {
long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class Services : public G2Services {
 public:
  int LlhToGrid(double lat, double lon, double, double* n, double* e, double* z) override {
    *n = lat, *e = lon, *z = 0;
    return 1;
  }
  void UpdateLivePosition(double n, double, double, double, double) override {
    std::lock_guard<std::mutex> g(lock);
    seen.emplace_back(n, NowNs());
  }
  std::mutex lock;
  std::vector<std::pair<double, long long>> seen;
};
}  // namespace

int main(int argc, char** argv) {
  int status = 0;  // 1 when a receiver did not connect
  const int seconds = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(60, 1);
  std::vector<std::string> ggas;
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/rst39.log");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("$GPGGA", 0) == 0) ggas.push_back(line + "\r\n");
  }
  tw::testing::FakeG2Host host;
  for (int rate : {10, 20}) {
    tw::testing::NmeaSimulator sim(115200);
    sim.MapTo(L"COM47:");
    Services services;
    G2 g2;
    g2.SetServices(&services);
    g2.Config().Profile().Port = 47;
    g2.Config().Profile().Baud = 115200;
    std::mutex lock;
    std::map<int, std::vector<long long>> sentAt;
    sim.OnSent([&](int index, long long ns) {
      std::lock_guard<std::mutex> g(lock);
      sentAt[index].push_back(ns);
    });
    sim.SetScript(ggas, 1000 / rate);
    if (g2.ConnectReceiver() != 1) {
      std::printf("%d Hz: the receiver did not connect\n", rate);
      status = 1;
      continue;
    }
    {
      std::lock_guard<std::mutex> g(services.lock);
      services.seen.clear();
    }
    {
      std::lock_guard<std::mutex> g(lock);
      sentAt.clear();
    }
    const double cpu0 = CpuSeconds();
    const long long t0 = NowNs();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = (CpuSeconds() - cpu0) / ((NowNs() - t0) / 1e9);
    sim.SetScript({}, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Idle: no input, no CPU.
    const double idle0 = CpuSeconds();
    const int idleSeconds = tw::bench::Pick(3, 1);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double idle = (CpuSeconds() - idle0) / idleSeconds;
    g2.DisconnectReceiver(0);
    // The latitude of each script entry identifies it; the sentences repeat every cycle, so each
    // live call is matched to the latest send of its entry before it.
    std::vector<double> lat(ggas.size());
    for (size_t i = 0; i < ggas.size(); ++i) {
      const size_t a = ggas[i].find(',', 7);
      const std::string v = ggas[i].substr(a + 1, ggas[i].find(',', a + 1) - a - 1);
      const double d = std::atof(v.substr(0, 2).c_str()), m = std::atof(v.substr(2).c_str());
      lat[i] = d + m / 60.0;
    }
    std::vector<double> ms;
    std::lock_guard<std::mutex> g(lock);
    for (const auto& [n, when] : services.seen) {
      for (size_t i = 0; i < lat.size(); ++i) {
        if (std::abs(lat[i] - n) > 1e-9) continue;
        auto it = sentAt.find(static_cast<int>(i));
        if (it == sentAt.end()) break;
        auto at = std::upper_bound(it->second.begin(), it->second.end(), when);
        if (at != it->second.begin()) ms.push_back((when - *(at - 1)) / 1e6);
        break;
      }
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
      std::printf("%d Hz: no fix reached the map\n", rate);
      continue;
    }
    std::printf(
        "%2d Hz, %d s: %zu fixes, latency median %.2f ms, p99 %.2f ms, max %.2f ms; CPU %.2f%% of a core "
        "(simulator included), idle %.3f%% (the simulator's 10 ms rate watch)\n",
        rate, seconds, ms.size(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(), cpu * 100.0, idle * 100.0);
  }
  return status;
}
