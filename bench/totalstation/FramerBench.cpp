/*
 * Times how instrument reply text is cut into messages and turned into numbers. The same generated
 * text goes through CPortFramer byte by byte, then in blocks, then through a plain memchr split
 * that shows the cost of merely finding the line ends. One reply string is then read by the
 * t2fields helpers and by a strtod walk, and last T2 parses a sample reply per family. Message
 * counts and sums go to DoNotOptimize so that the compiler keeps the work being timed.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchmarkMain.h"
#include "platform/deviceport/PortFramer.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"

namespace {

// 1 MB of GeoCOM-like reply lines.
const std::string& Lines() {
  // Built on the first call and shared afterwards; the benchmarks fetch it before their timed
  // loop. Each line is 55 bytes, so the loop stops after 19,066 lines at 1,048,630 bytes, and the
  // text ends on a complete line.
  static const std::string data = [] {
    std::string s;
    while (s.size() < (1u << 20)) s += "%R1P,0,2108:0,1.5707963267949,1.5707963267949,42.1234\r\n";
    return s;
  }();
  return data;
}

void Framer(benchmark::State& state) {
  const std::string& data = Lines();
  CPortFramer f;
  f.SetReadMode(static_cast<int>(state.range(0)));
  f.SetTerminators("\n");
  size_t messages = 0;
  for (auto _ : state) {
    for (unsigned char c : data)
      if (f.Feed(c, 0)) ++messages;
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(Framer)->Arg(1)->Arg(2)->Arg(128)->Arg(256);

// The reader's path: the bytes of each read handed over at once.
void FramerBulk(benchmark::State& state) {
  const std::string& data = Lines();
  CPortFramer f;
  f.SetReadMode(static_cast<int>(state.range(0)));
  // The second argument picks the terminator: {1, 0} ends messages at LF, {1, 1} at CR LF.
  f.SetTerminators(state.range(1) ? "\r\n" : "\n");
  size_t messages = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  for (auto _ : state) {
    // FeedSome answers how many bytes it took, and the next call starts there. The loop ends only
    // if each call takes at least one byte.
    for (size_t at = 0; at < data.size();) {
      bool done = false;
      at += f.FeedSome(p + at, data.size() - at, 0, &done);
      if (done) ++messages;
    }
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(FramerBulk)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1});

void MemchrSplit(benchmark::State& state) {
  const std::string& data = Lines();
  size_t messages = 0;
  for (auto _ : state) {
    const char* p = data.data();
    const char* end = p + data.size();
    // After the last line p equals end, so memchr searches zero bytes and answers null, which ends
    // the loop.
    while (const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
      ++messages;
      p = static_cast<const char*>(nl) + 1;
    }
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(MemchrSplit);

const char* kReply = "%R1P,0,2108:0,1.5707963267949,1.5707963267949,42.1234";

void FieldHelpers(benchmark::State& state) {
  double sum = 0;
  for (auto _ : state) {
    double a = 0, b = 0, c = 0;
    // Split at commas and counted from 0, pieces 3, 4 and 5 of kReply are 1.5707963267949 twice
    // and 42.1234, the values StrtodSplit also reads.
    t2fields::GetFieldDouble(kReply, ',', 3, a);
    t2fields::GetFieldDouble(kReply, ',', 4, b);
    t2fields::GetFieldDouble(kReply, ',', 5, c);
    sum += a + b + c;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(FieldHelpers);

void StrtodSplit(benchmark::State& state) {
  double sum = 0;
  for (auto _ : state) {
    // Starting at the colon skips the header's commas; the next comma follows the 0, so the first
    // strtod begins at 1.5707963267949. The null results of strchr go unchecked, so kReply must
    // keep its colon and three commas after it.
    const char* p = std::strchr(kReply, ':');
    double v[3];
    for (double& x : v) {
      p = std::strchr(p + 1, ',');
      x = std::strtod(p + 1, nullptr);
    }
    sum += v[0] + v[1] + v[2];
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(StrtodSplit);

// Replies per second through each family's parser (the pending command set, no port), beside
// StrtodSplit above.
void ParseReply(benchmark::State& state) {
  struct Family {
    uint32_t code;
    const char* pending;
    const char* reply;
  };
  static const Family kFamilies[] = {
      {0x10001, "%R1Q,2108,2108:30000,1\r\n", "%R1P,0,2108:0,1.5707963267949,1.5707963267949,42.1234"},
      {0x40001, "Ea\r\n", "Ea,0,0,0,0,42.1234,87.1500,123.3000"},
      {0x4000001, "Ea\r\n", "Ea,0,0,0,0,42.1234,87.1500,123.3000"},
      {0x10002, "GET/M/WI21\r\n", "*21.324+0000000012330000 "},
      {0x10004, "u\r\n", "21.104+12330000 22.104+08715000 31..00+00042123"},
  };
  // The benchmark argument indexes the table, so a new row also needs a wider DenseRange below.
  const Family& f = kFamilies[state.range(0)];
  T2 t2;
  t2.SelectModel(f.code);
  t2.SetPendingCommand(f.pending);
  const int n = static_cast<int>(std::strlen(f.reply));
  int answered = 0;
  for (auto _ : state) answered += t2.DispatchReply(f.reply, n, 0);
  benchmark::DoNotOptimize(answered);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseReply)->DenseRange(0, 4);

}  // namespace

TW_BENCHMARK_MAIN();
