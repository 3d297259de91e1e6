// Publish and read of the receiver record with 60 satellites and 0, 100 and 5000 caster
// entries: the sourcetable is shared between copies, so its size must not show.
//   bench_gnss_publish [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/gnss/G2Base.h"

namespace {
class Driver : public G2Base {
 public:
  using G2Base::G2Base;
  ~Driver() override { StopThreads(); }
};
}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
  double base = 0;
  for (int entries : {0, 100, 5000}) {
    CGPSConfig config;
    Driver d(&config, nullptr);
    for (int i = 0; i < 60; ++i) {
      G2DataSatellite s;
      s.Prn = i + 1;
      d.m_WorkingData.Satellites.Add(s);
    }
    for (int i = 0; i < entries; ++i) {
      G2DataNTRIPMountpoint e;
      e.Mountpoint.Format(L"MP%05d", i);
      e.Format = L"RTCM 3.2";
      e.Identifier = L"Somewhere in the network";
      d.m_WorkingData.Sourcetable.Add(e);
    }
    G2Data out;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
      d.m_WorkingData.Position.Latitude = r;
      d.PublishData(0, 0);
      d.GetLatestData(out);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
    if (entries == 0) base = us;
    std::printf("60 satellites, %5d caster entries: %.2f us per publish+read (%.2fx of 0 entries)\n", entries, us,
                us / base);
  }
  return 0;
}
