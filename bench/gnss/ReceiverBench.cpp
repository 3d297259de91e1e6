// The GRIL driver on a user's workload (the NovAtel binary logs beside convbin are in
// bench_gnss_parse):
//  1. GRIL "NAVPOS" records through the GRIL parser beside a bare line split of the same bytes;
//  2. a GRIL rover start (about fifty commands) over a pseudo-terminal against a receiver that
//     answers at once, beside a bare write-then-read-the-reply loop on the same terminal with the
//     port reader's serial calls, round by round in alternating order (medians compared).
//   bench_gnss_receivers [records x 4]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/gnss/drivers/G2Javad.h"
#include "bench/BenchShort.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Files.h"
#include "platform/system/Serial.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/GrilScript.h"
#include "testing/gnss/NmeaSimulator.h"

namespace {
double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main(int argc, char** argv) {
  const size_t logs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : tw::bench::Pick<size_t>(1000000, 10000);
  tw::testing::FakeG2Host host;
  CGPSConfig config;

  // 1. GRIL records against a bare line split.
  const size_t records = logs / 4;
  std::string gril;
  const std::string record = tw::testing::GrilRecord(
                                 "NP0A0,NAVPOS,x,123456.00,0,R,{8,4},x,N51d07m00.000000s,W114d02m00.000000s,1061.250,"
                                 "x,x,0.9,1.2,0.011,0.025,36.0,x,271.5,x,x,x,x,x,1.5") +
                             "\r\n";
  for (size_t i = 0; i < records; ++i) gril += record;
  G2Javad javad(&config, nullptr);
  auto t0 = std::chrono::steady_clock::now();
  size_t parsed = 0;
  for (size_t at = 0; at < gril.size();) {
    const size_t end = gril.find('\r', at);
    const std::string line = gril.substr(at, end - at);
    javad.ParseData(line.c_str(), static_cast<int>(line.size()));
    ++parsed;
    at = end + 2;
  }
  const double parse = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  size_t split = 0, sum = 0;
  for (const char* p = gril.data(); p < gril.data() + gril.size();) {
    const char* e = static_cast<const char*>(std::memchr(p, '\r', gril.data() + gril.size() - p));
    std::string line(p, static_cast<size_t>(e - p));  // the same copy the parser's caller makes
    sum += line.size();
    ++split;
    p = e + 2;
  }
  const double floor = Seconds(t0);
  std::printf("GRIL NAVPOS records   %zu: parse %.3f s (%.0f/s), bare split %.4f s (%.0f/s), ratio %.3f (%zu)\n",
              parsed, parse, parsed / parse, floor, split / floor, floor / parse, sum % 7);

  // 2. A GRIL rover start over a pseudo-terminal against the floor: the same commands written
  // and each reply read by one thread on the same terminal, with the serial calls the port's
  // reader makes. Most of a round trip is the hand-over between the simulator's thread and ours,
  // and what that costs depends on where the scheduler puts them (on one processor about half of
  // what it costs across two) and changes from moment to moment. So the two sides take turns,
  // round by round and in alternating order, each after an untimed exchange on a freshly opened
  // port, and the medians of many rounds are compared.
  tw::testing::NmeaSimulator sim(115200);
  tw::testing::GrilScript script;
  sim.SetResponder(script.Responder());
  sim.MapTo(L"COM58:");
  config.Profile().Port = 58;
  config.Profile().CorrectionMode = 4;
  config.Profile().CorrectionMsg = 1;
  const int pairs = tw::bench::Pick(15, 2), rounds = 2;
  std::vector<double> driverMs, floorMs, pairRatio;
  std::vector<std::string> sent;
  int unanswered = 0;
  auto driverRound = [&]() -> double {
    CGPSSerial port;
    G2Javad rover(&config, &port);
    if (port.Open(rover.MonitorThreadId(), 58, 115200, 8, 0, 0, 0, 0, 0) != CGPSSerial::kOpened) return -1;
    port.SetReadMode(1);
    port.SetTerminator("\r\n");
    rover.StartLink(0, nullptr, 0, 0, 0, 0);  // sets the link paths only
    rover.SetRover(-1);                       // one untimed exchange
    script.ClearCommands();
    const int parsed = rover.m_MessagesParsed.load();
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) rover.SetRover(1);
    const double ms = Seconds(t0) * 1000;
    sent = script.Commands();
    unanswered += static_cast<int>(sent.size()) - (rover.m_MessagesParsed.load() - parsed);
    rover.StopThreads();
    port.Close();
    return ms / static_cast<double>(sent.size());
  };
  auto floorRound = [&]() -> double {
    HANDLE h = CreateFile(L"COM58:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    DCB dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = 115200;
    SetCommState(h, &dcb);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0xFFFFFFFFu;  // a read returns what is there
    SetCommTimeouts(h, &timeouts);
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    auto exchange = [&](const std::string& command, DWORD waitMs) {
      const std::string line = command + "\n\r";
      DWORD done = 0;
      if (!WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &done, nullptr)) return false;
      std::string reply;
      char buffer[256];  // as much as the port's reader takes at a time
      while (reply.find('\n') == std::string::npos) {
        if (tw::WaitForSerialInput(h, waitMs) <= 0) return false;
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) return false;
        reply.append(buffer, got);
      }
      return true;
    };
    // The simulator answers once the line has stood at its rate for a moment.
    for (int i = 0; i < 40 && !exchange(sent.front(), 50); ++i) {}
    PurgeComm(h, PURGE_RXCLEAR);
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& c : sent)
      if (!exchange(c, 2000)) ++unanswered;
    const double ms = Seconds(t0) * 1000;
    CloseHandle(h);
    return ms / static_cast<double>(sent.size());
  };
  if (driverRound() < 0) {  // the first round gives the commands both sides send
    std::fprintf(stderr, "the pseudo-terminal did not open\n");
    return 1;
  }
  unanswered = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    double d = 0, f = 0;
    if (pair % 2 == 0) {
      d = driverRound();
      f = floorRound();
    } else {
      f = floorRound();
      d = driverRound();
    }
    if (d < 0 || f < 0) {
      std::fprintf(stderr, "the pseudo-terminal did not open\n");
      return 1;
    }
    driverMs.push_back(d);
    floorMs.push_back(f);
    pairRatio.push_back(d / f);
  }
  auto quantile = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
  };
  const double driver = quantile(driverMs, 0.5), bare = quantile(floorMs, 0.5);
  std::printf("GRIL rover start      %zu commands a round, %d rounds a side, %d unanswered\n", sent.size(), pairs,
              unanswered);
  std::printf("  driver      median %.3f ms/command (quartiles %.3f-%.3f, best %.3f)\n", driver,
              quantile(driverMs, 0.25), quantile(driverMs, 0.75), quantile(driverMs, 0));
  std::printf("  bare loop   median %.3f ms/command (quartiles %.3f-%.3f, best %.3f)\n", bare, quantile(floorMs, 0.25),
              quantile(floorMs, 0.75), quantile(floorMs, 0));
  std::printf("  ratio of medians %.2f, median of paired ratios %.2f (target within 2x)\n", driver / bare,
              quantile(pairRatio, 0.5));
  return 0;
}
