// The NovAtel and GRIL drivers on a user's workload:
//  1. NovAtel binary: a million BESTPOSB/PSRDOPB/BSLNXYZB logs framed by the port's framer,
//     CRC-checked, decoded and published, beside RTKLIB's convbin on the same file (convbin
//     frames and CRC-checks every log too, and skips these logs);
//  2. GRIL "NAVPOS" records through the GRIL parser beside a bare line split of the same bytes;
//  3. a GRIL rover start (about fifty commands) over a pseudo-terminal against a receiver that
//     answers at once, beside a bare write-then-read-the-reply loop on the same terminal, in
//     alternating trials (medians compared).
//   bench_gnss_receivers [logs]
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/gnss/drivers/G2Javad.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/totalstation/GPSSerial.h"
#include "app/totalstation/PortFramer.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/GrilScript.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NovatelText.h"

namespace {
double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
namespace nv = tw::testing::novatel;
}  // namespace

int main(int argc, char** argv) {
  const size_t logs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  tw::testing::FakeG2Host host;

  // 1. NovAtel binary.
  std::string stream;
  stream.reserve(logs * 90);
  for (size_t i = 0; i < logs; ++i) {
    const uint32_t ms = 345600000u + 50u * static_cast<uint32_t>(i / 3);
    switch (i % 3) {
      case 0:
        stream += nv::Binary(42, nv::BestPosBody(0, 50, 51.1 + i * 1e-9, -114.0, 1000.0, 0.01f, 0.01f, 0.02f, 1, 9),
                             2230, ms);
        break;
      case 1: stream += nv::Binary(174, nv::PsrDopBody(1.9f, 1.1f), 2230, ms); break;
      default: stream += nv::Binary(686, nv::BslnXyzBody(10.0, 20.0, 30.0, 0.01f, 0.01f, 0.02f), 2230, ms); break;
    }
  }
  const std::string path = "/tmp/bench_gnss_novatel.bin";
  std::ofstream(path, std::ios::binary) << stream;
  CGPSConfig config;
  G2Novatel5 novatel(&config, nullptr);
  CPortFramer framer;
  framer.SetReadMode(128);
  framer.SetTerminators("\r\n");
  auto t0 = std::chrono::steady_clock::now();
  size_t framed = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  for (size_t i = 0; i < stream.size();) {
    bool done = false;
    i += framer.FeedSome(bytes + i, stream.size() - i, 0, &done);
    if (!done) continue;
    const std::string_view m = framer.Message();
    novatel.ParseData(m.data(), static_cast<int>(m.size()));
    ++framed;
  }
  const double ours = Seconds(t0);
  const std::string command = "cd /tmp && convbin -r nov -o /tmp/bench_gnss_novatel.obs " + path + " >/dev/null 2>&1";
  t0 = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double convbin = Seconds(t0);
  std::printf("NovAtel binary logs   %zu (%.1f MB), %zu framed, %d CRC failures\n", logs, stream.size() / 1e6, framed,
              novatel.m_ChecksumFailures.load());
  std::printf("  ours (frame+CRC+decode+publish) %.3f s, %.0f logs/s\n", ours, logs / ours);
  std::printf("  convbin -r nov                  %.3f s (exit %d), %.0f logs/s\n", convbin, rc, logs / convbin);
  std::printf("  ratio ours/convbin              %.2f (target >= 0.5)\n", convbin / ours);
  std::remove(path.c_str());
  std::remove("/tmp/bench_gnss_novatel.obs");

  // 2. GRIL records against a bare line split.
  const size_t records = logs / 4;
  std::string gril;
  const std::string record = tw::testing::GrilRecord(
                                 "NP0A0,NAVPOS,x,123456.00,0,R,{8,4},x,N51d07m00.000000s,W114d02m00.000000s,1061.250,"
                                 "x,x,0.9,1.2,0.011,0.025,36.0,x,271.5,x,x,x,x,x,1.5") +
                             "\r\n";
  for (size_t i = 0; i < records; ++i) gril += record;
  G2Javad javad(&config, nullptr);
  t0 = std::chrono::steady_clock::now();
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

  // 3. A GRIL rover start over a pseudo-terminal. The driver's start and the bare loop take
  // turns, trial by trial, so both see the same machine load; the medians are compared.
  tw::testing::NmeaSimulator sim(115200);
  tw::testing::GrilScript script;
  sim.SetResponder(script.Responder());
  sim.MapTo(L"COM58:");
  config.Profile().Port = 58;
  config.Profile().CorrectionMode = 4;
  config.Profile().CorrectionMsg = 1;
  const int trials = 9, rounds = 5;
  std::vector<double> driverMs, bareMs;
  size_t commands = 0;
  for (int trial = 0; trial < trials; ++trial) {
    CGPSSerial port;
    G2Javad rover(&config, &port);
    if (port.Open(rover.MonitorThreadId(), 58, 115200, 8, 0, 0, 0, 0, 0) != CGPSSerial::kOpened) {
      std::fprintf(stderr, "the pseudo-terminal did not open\n");
      return 1;
    }
    port.SetReadMode(1);
    port.SetTerminator("\r\n");
    rover.StartLink(0, nullptr, 0, 0, 0, 0);  // sets the link paths only
    script.ClearCommands();
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) rover.SetRover(1);
    const double start = Seconds(t0);
    const std::vector<std::string> sent = script.Commands();
    commands = sent.size();
    driverMs.push_back(start * 1000 / static_cast<double>(sent.size()));
    rover.StopThreads();
    port.Close();
    // The floor: the same commands written and each reply read on a bare descriptor.
    const int fd = ::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    tcsetattr(fd, TCSANOW, &tio);
    tcflush(fd, TCIOFLUSH);
    t0 = std::chrono::steady_clock::now();
    char buffer[512];
    for (const auto& c : sent) {
      const std::string line = c + "\n\r";
      if (::write(fd, line.data(), line.size()) < 0) break;
      std::string reply;
      while (reply.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
      }
    }
    bareMs.push_back(Seconds(t0) * 1000 / static_cast<double>(sent.size()));
    ::close(fd);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double driver = median(driverMs), bare = median(bareMs);
  std::printf(
      "GRIL rover start      %zu commands, %d trials: median %.3f ms/command (best %.3f); bare loop median %.3f "
      "ms/command (best %.3f); ratio of medians %.2f (target within 2x)\n",
      commands, trials, driver, *std::min_element(driverMs.begin(), driverMs.end()), bare,
      *std::min_element(bareMs.begin(), bareMs.end()), driver / bare);
  return 0;
}
