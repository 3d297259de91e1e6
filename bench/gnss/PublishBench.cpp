// Publish and read of the receiver record with 60 satellites and 0, 100 and 5000 caster
// entries: the sourcetable is shared between copies, so its size must not show.
//   bench_gnss_publish [rounds]
#include <algorithm>
#include <chrono>
#include <string>
#include <cstdio>
#include <cstdlib>

#include "app/gnss/G2Base.h"
#include "bench/BenchShort.h"
#include "platform/system/Socket.h"
#include "testing/gnss/ScriptedTcpServer.h"

namespace {
class Driver : public G2Base {
 public:
  using G2Base::G2Base;
  // Stopping here, in the derived destructor, ends the threads before the members of G2Base are
  // destroyed.
  ~Driver() override { StopThreads(); }
};
}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(20000, 200);
  double base = 0;
  // Zero entries has to come first: its time becomes base, the divisor of the ratio in all three
  // cases.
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
    // One record takes every read, so from the second round on the time includes replacing the
    // previous contents.
    G2Data out;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
      // A new latitude each round makes each published record differ from the one before.
      d.m_WorkingData.Position.Latitude = r;
      d.PublishData(0, 0);
      d.GetLatestData(out);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
    if (entries == 0) base = us;
    std::printf("60 satellites, %5d caster entries: %.2f us per publish+read (%.2fx of 0 entries)\n", entries, us,
                us / base);
  }
  // A caster's table of n entries read by the client, beside a bare read of the same bytes.
  for (int entries : {1000, 5000}) {
    std::string table = "SOURCETABLE 200 OK\r\n";
    for (int i = 0; i < entries; ++i) {
      char line[200];
      std::snprintf(line, sizeof line,
                    "STR;MP%05d;Station %d;RTCM 3.2;1004(1),1005(10);2;GPS+GLO;NET;DEU;%.2f;%.2f;1;0;sNTRIP;none;B;N;"
                    "9600;\r\n",
                    i, i, 47.0 + i * 0.001, 8.0 + i * 0.001);
      table += line;
    }
    table += "ENDSOURCETABLE\r\n";
    // The handler holds table by reference, so table is declared first and outlives the server. It
    // reads up to the blank line that ends a request before it sends, which is why the bare
    // request below ends in one.
    tw::testing::ScriptedTcpServer server([&](int fd, tw::testing::ScriptedTcpServer& s) {
      s.ReadUntil(fd, "\r\n\r\n", 2000);
      tw::testing::ScriptedTcpServer::SendAll(fd, table);
    });
    CGPSConfig config;
    Driver d(&config, nullptr);
    d.m_Internet.SetCaster("127.0.0.1", server.port(), nullptr, nullptr, nullptr, 0);
    G2DataNTRIPSourcetable result;
    // The smallest of five rounds is kept for each side, which drops rounds slowed by other work;
    // 1e9 ms merely lies above any real time.
    double best = 1e9, bare = 1e9;
    for (int round = 0; round < 5; ++round) {
      auto t0 = std::chrono::steady_clock::now();
      d.m_Internet.GetSourcetable(&result);
      best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      // The clock starts before the socket exists, so the bare time includes connecting and
      // sending the request, not the reading alone.
      t0 = std::chrono::steady_clock::now();
      tw::TcpSocket s;
      s.Connect("127.0.0.1", static_cast<unsigned short>(server.port()), 2000);
      s.Send(std::string("GET / HTTP/1.0\r\n\r\n"), 2000);
      char buf[1000];
      size_t n = 0, total = 0;
      while (s.Receive(buf, sizeof buf, n, 2000) == tw::TcpSocket::Result::Ok) total += n;
      bare = std::min(bare, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // The ratio is client over bare: 6 ms beside 4 ms prints 1.50x. The entry count is what result
    // holds after the fifth round, to be held against the number generated.
    std::printf("sourcetable %5d entries (%zu bytes): client %.2f ms (%d entries), bare read %.2f ms, %.2fx\n", entries,
                table.size(), best, result.GetCount(), bare, best / bare);
  }
  return 0;
}
