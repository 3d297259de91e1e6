// Byte to user interface for the receivers' own streams: GSOF reports (a data-collector
// receiver), position blocks (a bracket-protocol receiver) and binary BESTPOS logs (a NovAtel
// board) played into a pseudo-terminal at 20 Hz, and GRIL NAVPOS records at 10 Hz; the time from
// the start of an epoch's write to the map's live-position call, through port, driver and
// manager, and the process's CPU, with and without the simulator's thread.
//   bench_gnss_board_latency [seconds]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/gnss/G2.h"
#include "bench/BenchShort.h"
#include "testing/gnss/BoardScript.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/GrilScript.h"
#include "testing/gnss/NavcomScript.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NovatelScript.h"
#include "testing/gnss/NovatelText.h"

namespace {
using namespace tw::testing;
namespace nv = tw::testing::novatel;
long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// User and system time of the whole process, all threads included, so the simulator's share has to
// be subtracted separately.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
class Services : public G2Services {
 public:
  // Hands the latitude back as the northing, so the value that reaches UpdateLivePosition still
  // tells which epoch it came from.
  int LlhToGrid(double lat, double lon, double, double* n, double* e, double* z) override {
    *n = lat, *e = lon, *z = 0;
    return 1;
  }
  void UpdateLivePosition(double n, double, double, double, double) override {
    // The lock guards seen, which main reads once the run is over. The arrival time is taken on
    // the steady clock, and the send times must be on that clock too.
    std::lock_guard<std::mutex> g(lock);
    seen.emplace_back(n, NowNs());
  }
  std::mutex lock;
  std::vector<std::pair<double, long long>> seen;
};
constexpr int kEpochs = 200;
// Each epoch has its own latitude, 1e-5 degrees from its neighbours; the matching in main relies
// on this.
double Latitude(int i) { return 47.0 + i * 1e-5; }
// GRIL's latitude text: degrees, minutes and seconds to six decimals.
std::string GrilLatitude(double lat) {
  // Truncation splits the value, so it must not be negative. Epoch 100, 47.001, gives 47 degrees,
  // 0 minutes and 3.6 seconds: N47d00m03.600000s. Six decimals of a second are far finer than the
  // 1e-7 degree tolerance used in main.
  const int d = static_cast<int>(lat), m = static_cast<int>((lat - d) * 60.0);
  const double sec = (lat - d - m / 60.0) * 3600.0;
  char text[48];
  std::snprintf(text, sizeof text, "N%02dd%02dm%09.6fs", d, m, sec);
  return text;
}
}  // namespace

int main(int argc, char** argv) {
  int status = 0;  // 1 when a receiver did not connect
  const int seconds = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(30, 1);
  FakeG2Host host;
  const double k = M_PI / 180.0;
  // The code is both the receiver model given to G2 and the key that picks script and responder
  // below. A code without a branch of its own is treated as the bracket protocol.
  struct Kind {
    const char* name;
    int code;
    int periodMs;
  } kinds[] = {{"GSOF reports", 0x8000001, 50},
               {"position blocks", 0x20000001, 50},
               {"NovAtel BESTPOSB", 0x800004, 50},
               {"GRIL NAVPOS", 0x80004, 100}};
  for (const auto& kind : kinds) {
    std::vector<std::string> script;
    for (int i = 0; i < kEpochs; ++i) {
      if (kind.code == 0x800004) {
        script.push_back(nv::Binary(42, nv::BestPosBody(0, 50, Latitude(i), 8.0, 500.0, 0.01f, 0.01f, 0.02f, 1, 10),
                                    2230, 345600000u + 50u * i));
      } else if (kind.code == 0x80004) {
        script.push_back(GrilRecord("NP0A0,NAVPOS,x,123456.00,0,R,{8,4},x," + GrilLatitude(Latitude(i)) +
                                    ",E008d00m00.000000s,500.000,x,x,0.9,1.2,0.011,0.025,0.0,x,0.0,x,x,x,x,x,1.5") +
                         "\r\n");
      } else if (kind.code == 0x8000001) {
        std::string r = GsofRecord(1, BeU32(302400000u + 50u * i) + BeU16(2150) + std::string("\x0C\x01\x07", 3));
        r += GsofRecord(9, BeF32(1.5f) + BeF32(0.9f) + BeF32(1.2f) + BeF32(1.0f));
        std::string sats(1, 12);
        for (int s = 0; s < 12; ++s)
          sats += std::string{static_cast<char>(s + 1), 0x47, 0, 40} + BeU16(100) + "\xB0\xA0";
        r += GsofRecord(14, sats);
        r += GsofRecord(2, BeF64(Latitude(i) * k) + BeF64(8.0 * k) + BeF64(500.0));
        std::string epoch;
        // The pages are joined into one script entry, so an epoch has one index and one send time
        // however many pages it needs.
        for (const auto& p : GsofPages(r, 100, i & 0xFF)) epoch += p;
        script.push_back(epoch);
      } else {
        NavcomPvt v;
        v.latitude = Latitude(i);
        script.push_back(NavcomBlock("PVT1B", 1500, 1000u * i, NavcomPvtPayload(v)));
      }
    }
    NmeaSimulator sim(115200);
    sim.MapTo(L"COM48:");
    BoardScript board;
    NavcomScript navcom;
    NovatelScript novatel;
    GrilScript gril;
    // The responder is in place before ConnectReceiver, so the simulated receiver can answer while
    // the driver connects.
    if (kind.code == 0x800004) sim.SetResponder(novatel.Responder());
    else if (kind.code == 0x80004) sim.SetResponder(gril.Responder());
    else sim.SetChunkResponder(kind.code == 0x8000001 ? board.ChunkResponder() : navcom.ChunkResponder());
    // Declared before g2, so it is destroyed after it and the pointer g2 holds stays valid.
    Services services;
    G2 g2;
    g2.SetServices(&services);
    g2.Config().Profile().Port = 48;
    g2.Config().Profile().Baud = 115200;
    g2.Config().Profile().GNSSModel = kind.code;
    if (g2.ConnectReceiver() != 1) {
      std::printf("%s: the receiver did not connect\n", kind.name);
      status = 1;
      continue;
    }
    std::mutex lock;
    // Holds a list per index: 200 epochs at 50 ms last 10 s, so a longer run can send the same
    // index again.
    std::map<int, std::vector<long long>> sentAt;
    // Registered before the script starts, or the first epochs would have no send time.
    sim.OnSent([&](int index, long long ns) {
      std::lock_guard<std::mutex> g(lock);
      sentAt[index].push_back(ns);
    });
    sim.SetScript(script, kind.periodMs);
    // The baselines come after connecting, so that work is left out of the CPU figures.
    const double cpu0 = CpuSeconds(), sim0 = sim.CpuSeconds();
    const long long t0 = NowNs();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = (NowNs() - t0) / 1e9;
    const double cpu = (CpuSeconds() - cpu0) / elapsed, simCpu = (sim.CpuSeconds() - sim0) / elapsed;
    // Stops the sending, then leaves 300 ms for epochs still on their way to reach the map before
    // disconnecting.
    sim.SetScript({}, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g2.DisconnectReceiver(0);
    std::vector<double> ms;
    std::lock_guard<std::mutex> g(lock);
    std::lock_guard<std::mutex> s(services.lock);
    for (const auto& [n, when] : services.seen) {
      // Recovers the epoch from the northing: 47.00123 gives 123. The check below drops positions
      // that lie more than 1e-7 from a scripted latitude, a hundredth of the step between epochs.
      const int i = static_cast<int>(std::lround((n - 47.0) / 1e-5));
      if (i < 0 || i >= kEpochs || std::abs(Latitude(i) - n) > 1e-7) continue;
      auto it = sentAt.find(i);
      if (it == sentAt.end()) continue;
      // Finds the first send after the arrival; the one before it is the latest that can have
      // caused the fix. With sends at 1 s and 11 s, a fix at 11.004 s counts as 4 ms. A fix
      // earlier than every send is left out.
      auto at = std::upper_bound(it->second.begin(), it->second.end(), when);
      if (at != it->second.begin()) ms.push_back((when - *(at - 1)) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
      std::printf("%s: no fix reached the map\n", kind.name);
      continue;
    }
    // The percentiles are plain indices into the sorted times: of 600 fixes, the median is entry
    // 300 and p99 entry 594.
    std::printf(
        "%s at %d Hz, %d s: %zu fixes, latency median %.2f ms, p99 %.2f ms, max %.2f ms; CPU %.2f%% of a "
        "core, %.2f%% without the simulator's thread\n",
        kind.name, 1000 / kind.periodMs, seconds, ms.size(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(),
        cpu * 100.0, (cpu - simCpu) * 100.0);
  }
  return status;
}
