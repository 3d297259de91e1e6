// The receivers whose positions are polled through the driver's queue (Leica TPV/RTD, Ashtech
// GST/GGA/VEC/POS), connected through the manager to their simulator scripts over a
// pseudo-terminal: the period of the poll cycle as the receiver sees it, with prompt answers and
// with 700 ms spent on each cycle's first answer (a slow pass and round trip).
//   bench_gnss_poll_drift [seconds per case]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/gnss/G2.h"
#include "bench/BenchShort.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/LeicaScript.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/ThalesScript.h"

namespace {
using namespace tw::testing;
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

int main(int argc, char** argv) {
  int status = 0;  // 1 when a receiver did not connect
  const int seconds = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(20, 2);
  FakeG2Host host;
  struct Kind {
    const char* name;
    int code;
    const char* firstPoll;
  } kinds[] = {{"Leica TPV/RTD", 0x100002, "$PLEIQ,RTD"}, {"Ashtech GST/GGA/VEC/POS", 0x200001, "$PASHQ,GST"}};
  for (const auto& kind : kinds) {
    for (int slowMs : {0, 700}) {
      NmeaSimulator sim(115200);
      sim.MapTo(L"COM49:");
      LeicaScript leica;
      ThalesScript thales;
      auto answer = kind.code == 0x100002 ? leica.Responder() : thales.Responder();
      std::mutex lock;
      std::vector<long long> at;
      bool polling = false;
      sim.SetResponder([&](const std::string& line) {
        if (line.rfind(kind.firstPoll, 0) == 0) {
          {
            std::lock_guard<std::mutex> g(lock);
            if (polling) at.push_back(NowMs());
          }
          if (slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
        }
        return answer(line);
      });
      G2 g2;
      g2.Config().Profile().Port = 49;
      g2.Config().Profile().Baud = 115200;
      g2.Config().Profile().GNSSModel = kind.code;
      if (g2.ConnectReceiver() != 1) {
        std::printf("%s: the receiver did not connect\n", kind.name);
        status = 1;
        continue;
      }
      {
        std::lock_guard<std::mutex> g(lock);
        polling = true;
      }
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      g2.DisconnectReceiver(0);
      std::lock_guard<std::mutex> g(lock);
      if (at.size() < 3) {
        std::printf("%s, first answer after %d ms: too few cycles (%zu)\n", kind.name, slowMs, at.size());
        continue;
      }
      std::vector<long long> periods;
      for (size_t i = 1; i < at.size(); ++i) periods.push_back(at[i] - at[i - 1]);
      const double mean = double(at.back() - at.front()) / double(periods.size());
      std::sort(periods.begin(), periods.end());
      std::printf("%s, first answer after %d ms, %d s: %zu cycles, period mean %.0f ms, median %lld ms, max %lld ms\n",
                  kind.name, slowMs, seconds, periods.size(), mean, periods[periods.size() / 2], periods.back());
    }
  }
  return status;
}
