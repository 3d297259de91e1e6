// The receivers' decoders beside their peers on the same bytes, in one run:
//  1. NMEA: the "$GP" sentences of five recorded receivers repeated to a million, each through
//     the generic NMEA driver's parser, beside gpsd's gpsdecode reading the same file;
//  2. NovAtel binary: a million BESTPOSB/PSRDOPB/BSLNXYZB logs framed by the port's framer,
//     CRC-checked, decoded and published by the NovAtel driver, beside RTKLIB's convbin on the
//     same file (convbin frames and CRC-checks every log too, and skips these logs).
// Each side runs in turn, the order alternating from round to round, and each round's ratio is
// ours over the peer's (below 1: ours is faster). Wall time is the measure on an idle machine;
// processor time (ours: this thread's, the peer's: its process's user and system time) is the
// steadier one on a shared machine. Pin the run to one core: taskset -c N bench_gnss_parse.
//   bench_gnss_parse [count] [rounds] [folder]   default 1,000,000 and 7; the input files are
//                                                left in the folder when one is given (for
//                                                callgrind runs of both sides on the same bytes)
// TW_BENCH_SHORT=1: 10,000 of each and 2 rounds (a check that the benchmark runs).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/gnss/G2NMEA.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NovatelText.h"
#include "bench/BenchShort.h"

namespace {

struct Times {
  double wall = 0, cpu = 0;
};

double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Times Measure(const std::function<void()>& work) {
  const double c0 = ThreadCpu();
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), ThreadCpu() - c0};
}

// The peer as its own process (no shell between), stdin and stdout redirected; its exit status
// goes to *status.
Times RunPeer(const std::vector<std::string>& argv, const std::string& in, const char* dir, int* status) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (dir && chdir(dir) != 0) _exit(126);
    const int input = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
    const int output = open("/dev/null", O_WRONLY);
    if (input < 0 || output < 0) _exit(126);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  rusage ru{};
  int st = 0;
  wait4(pid, &st, 0, &ru);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cpu};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Rounds of ours and the peer in alternating order; prints each round and the summary.
void Compare(const char* what, int rounds, const std::function<Times()>& ours, const std::function<Times()>& peer) {
  std::vector<double> wall, cpu;
  std::printf("%s\n  round   ours wall/cpu s    peer wall/cpu s    ratio wall  ratio cpu\n", what);
  for (int r = 0; r < rounds; ++r) {
    Times a, b;
    if (r % 2 == 0) a = ours(), b = peer();
    else b = peer(), a = ours();
    wall.push_back(a.wall / b.wall);
    cpu.push_back(a.cpu / b.cpu);
    std::printf("  %5d   %7.3f / %7.3f  %7.3f / %7.3f  %10.3f %10.3f\n", r + 1, a.wall, a.cpu, b.wall, b.cpu,
                wall.back(), cpu.back());
  }
  std::printf("  ratio ours/peer: wall median %.3f (range %.3f-%.3f), processor median %.3f (range %.3f-%.3f)\n",
              Median(wall), *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
              Median(cpu), *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = tw::bench::Short();
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : brief ? 10000 : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : brief ? 2 : 7;
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  const bool keep = argc > 3;
  const std::string folder = keep ? std::string(argv[3]) : "/tmp/bench_gnss_parse." + std::to_string(getpid());
  if (mkdir(folder.c_str(), 0700) != 0 && !keep) {
    std::fprintf(stderr, "cannot make %s\n", folder.c_str());
    return 1;
  }

  // 1. NMEA.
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
  feed.reserve(count);
  for (size_t i = 0; feed.size() < count; ++i) feed.push_back(lines[i % lines.size()]);
  const std::string nmeaPath = folder + "/sentences.nmea";
  {
    std::ofstream out(nmeaPath, std::ios::binary);
    for (const auto& l : feed) out << l << "\r\n";
  }
  long handled = 0;
  int failures = 0, rc = 0;
  char what[200];
  std::snprintf(what, sizeof what, "NMEA sentences %zu (%zu distinct): G2NMEA::ParseData beside gpsdecode", feed.size(),
                lines.size());
  Compare(
      what, rounds,
      [&] {
        G2NMEA driver(&config, nullptr);
        handled = 0;
        const Times t = Measure([&] {
          for (const auto& l : feed) handled += driver.ParseData(l.c_str(), static_cast<int>(l.size()));
        });
        failures = driver.m_ChecksumFailures.load();
        return t;
      },
      [&] { return RunPeer({"gpsdecode"}, nmeaPath, nullptr, &rc); });
  std::printf("  %ld sentences handled, %d bad checksums; gpsdecode exit %d\n\n", handled, failures, rc);
  if (!keep) std::remove(nmeaPath.c_str());
  feed.clear();

  // 2. NovAtel binary.
  namespace nv = tw::testing::novatel;
  std::string stream;
  stream.reserve(count * 90);
  for (size_t i = 0; i < count; ++i) {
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
  const std::string novatelPath = folder + "/logs.bin";
  std::ofstream(novatelPath, std::ios::binary) << stream;
  size_t framed = 0;
  std::snprintf(what, sizeof what,
                "NovAtel binary logs %zu (%.1f MB): framed, checked, decoded, published beside convbin", count,
                stream.size() / 1e6);
  Compare(
      what, rounds,
      [&] {
        G2Novatel5 novatel(&config, nullptr);
        CPortFramer framer;
        framer.SetReadMode(CPortFramer::kBinaryAA4412);
        framer.SetTerminators("\r\n");
        framed = 0;
        const Times t = Measure([&] {
          const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
          for (size_t i = 0; i < stream.size();) {
            bool done = false;
            i += framer.FeedSome(bytes + i, stream.size() - i, 0, &done);
            if (!done) continue;
            const std::string_view m = framer.Message();
            novatel.ParseData(m.data(), static_cast<int>(m.size()));
            ++framed;
          }
        });
        failures = novatel.m_ChecksumFailures.load();
        return t;
      },
      [&] {
        return RunPeer({"convbin", "-r", "nov", "-o", folder + "/logs.obs", novatelPath}, "", folder.c_str(), &rc);
      });
  std::printf("  %zu framed, %d CRC failures; convbin exit %d\n", framed, failures, rc);
  if (!keep) std::filesystem::remove_all(folder);
  return 0;
}
