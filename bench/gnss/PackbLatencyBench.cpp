// Corrections passed to a bracket-protocol receiver inside "[PACKB]" blocks at 5 kB/s over a
// pseudo-terminal at 115200 baud: the time from handing 250 bytes to the driver every 50 ms to
// their last byte unpacked by the receiver's simulator (packing, the send mutex, the port and
// the line), and the throughput reached.
//   bench_gnss_packb [seconds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/gnss/drivers/G2Navcom.h"
#include "bench/BenchShort.h"
#include "platform/deviceport/GPSSerial.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NavcomScript.h"
#include "testing/gnss/NmeaSimulator.h"

namespace {
long long NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(20, 1);
  tw::testing::FakeG2Host host;
  host.instrumentType = 4;
  tw::testing::NmeaSimulator sim(115200);
  sim.MapTo(L"COM63:");
  tw::testing::NavcomScript script;
  // The script is in place before StartTask below, which needs a receiver that answers.
  sim.SetChunkResponder(script.ChunkResponder());
  CGPSConfig config;
  config.Profile().Port = 63;
  config.Profile().Baud = 115200;
  config.Profile().GNSSModel = 0x20000001;
  CGPSSerial port;
  {
    // The inner block ends the driver's life before port.Close(), since the driver works through a
    // pointer to the port.
    G2Navcom driver(&config, &port);
    driver.SetPortFlags(0, 0);
    if (driver.StartTask(1) != 1) {
      std::printf("the receiver did not connect\n");
      return 1;
    }
    // Bytes unpacked while connecting are left out: progress is measured against base plus what
    // the loop has sent.
    const size_t base = script.Unpacked().size();
    std::string chunk(250, '\0');
    std::vector<double> ms;
    const long long t0 = NowUs();
    size_t sent = 0;
    for (int i = 0; i < seconds * 20; ++i) {
      for (size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<char>((i * 131 + k) & 0xFF);
      const long long at = NowUs();
      if (driver.SendCorrections(chunk.data(), static_cast<int>(chunk.size())) != 1) break;
      sent += chunk.size();
      // Completion is judged by the running total, looked at every 200 us or so, which limits how
      // fine a sample can be. A chunk not through after one second is given up but still enters
      // the list, at about 1000 ms.
      while (script.Unpacked().size() < base + sent && NowUs() - at < 1000000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      ms.push_back((NowUs() - at) / 1000.0);
      // Slots count from t0, not from the previous send: chunk 0 ends its slot at 50 ms, chunk 19
      // at 1 s. A late chunk does not shift the schedule; the next ones follow without a pause
      // until it is caught up.
      const long long next = t0 + (i + 1) * 50000LL;
      if (NowUs() < next) std::this_thread::sleep_for(std::chrono::microseconds(next - NowUs()));
    }
    const double elapsed = (NowUs() - t0) / 1e6;
    const bool whole = script.Unpacked().size() == base + sent;
    std::sort(ms.begin(), ms.end());
    // Without a sample (first send refused, or zero seconds) the indexing below would read an
    // empty vector.
    if (ms.empty()) return 1;
    std::printf(
        "[PACKB] at 5 kB/s, %d s: %zu bytes in %.1f s (%.2f kB/s), %s; added latency median %.2f ms, p99 %.2f ms, "
        "max %.2f ms; bad blocks %d\n",
        seconds, sent, elapsed, sent / elapsed / 1000.0, whole ? "all unpacked" : "bytes missing", ms[ms.size() / 2],
        ms[ms.size() * 99 / 100], ms.back(), script.BadBlocks());
  }
  port.Close();
  return 0;
}
