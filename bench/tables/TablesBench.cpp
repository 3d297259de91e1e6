// Run: bench_tables [--benchmark_filter=...]. Tables are written to a temporary folder once
// per size and removed at exit. Compare Reopen with SequentialRead (opening should cost no more
// than a few plain reads of the file) and Seek at 10k with Seek at 100k (a seek is logarithmic).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchmarkMain.h"
#include "platform/tables/Tables.h"

namespace {

// The points table's layout: 19 fields, names right-aligned to 32, one unique name tag.
const FIELD4INFO kFields[] = {
    {"NAME", r4str, 32, 0},      {"DESC", r4str, 32, 0},     {"NORTH", r4num, 16, 6},     {"EAST", r4num, 16, 6},
    {"ELEVATION", r4num, 16, 6}, {"CODE", r4str, 32, 0},     {"STATE", r4num, 4, 0},      {"PNTREF", r4str, 32, 0},
    {"PNTGEO", r4num, 4, 0},     {"DTMATTRIB", r4num, 4, 0}, {"TIMESTAMP", r4str, 32, 0}, {"ROLE", r4num, 4, 0},
    {"ID", r4str, 10, 0},        {"SURVORDER", r4str, 2, 0}, {"PNTSURV", r4num, 4, 0},    {"ZONENUMBER", r4num, 4, 0},
    {"SURVHORD", r4str, 2, 0},   {"SURVVORD", r4str, 2, 0},  {"NOTE", r4str, 32, 0},      {nullptr, 0, 0, 0},
};
const TAG4INFO kTags[] = {{"NAME_TAG", "NAME", ".NOT. DELETED()", r4unique, 0}, {nullptr, nullptr, nullptr, 0, 0}};

std::string Padded(long i) {
  std::string s = std::to_string(i);
  return std::string(32 - s.size(), ' ') + s;
}

std::string Folder() {
  static std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "twbenchXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return tmpl;
  }();
  return dir;
}

// Writes a points table of n points, names 1..n, appended in a shuffled order (so the tag is
// not simply record order) or, as points are usually measured, in name order. Answers 0 or
// the engine's error.
int WriteTable(const std::string& path, long n, bool shuffled = true) {
  std::filesystem::remove(path);
  std::filesystem::remove(std::filesystem::path(path).replace_extension(".tix"));
  Code4 code;
  Data4 data;
  if (int rc = data.create(code, path.c_str(), kFields, kTags)) return rc;
  std::vector<long> order(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(42));
  Field4 name(data, "NAME"), north(data, "NORTH"), east(data, "EAST"), elev(data, "ELEVATION"), code4(data, "CODE"),
      stamp(data, "TIMESTAMP");
  for (long i : order) {
    data.appendStart();
    data.blank();
    name.assign(Padded(i).c_str());
    north.assignDouble(5000000.0 + i * 0.731);
    east.assignDouble(400000.0 + i * 1.379);
    elev.assignDouble(100.0 + (i % 97));
    code4.assign("TREE");
    stamp.assign("2024-05-01T10:11:12");
    if (int rc = data.append()) return rc;
  }
  if (int rc = data.flush()) return rc;
  return data.close();
}

const std::string& TablePath(long n, bool shuffled = true) {
  static std::map<std::pair<long, bool>, std::string> made;
  auto it = made.find({n, shuffled});
  if (it != made.end()) return it->second;
  std::string path = Folder() + "/job" + std::to_string(n) + (shuffled ? "s" : "o") + ".dbf";
  if (WriteTable(path, n, shuffled) != 0) std::abort();
  return made[{n, shuffled}] = path;
}

void BM_CreatePoints(benchmark::State& state) {
  const long n = state.range(0);
  const std::string path = Folder() + "/create.dbf";
  for (auto _ : state)
    if (WriteTable(path, n) != 0) state.SkipWithError("write failed");
  state.SetItemsProcessed(state.iterations() * n);
}

// Opening as the points table does it: the table, its tag file, then a reindex. Argument 2:
// 1 for names stored in shuffled order, 0 for names stored in order.
// One plain read of the whole file in 1 MB blocks (the peer of a reopen).
long PlainRead(const std::string& path, std::vector<char>& buf) {
  int fd = ::open(path.c_str(), O_RDONLY);
  long total = 0;
  ssize_t r;
  while ((r = ::read(fd, buf.data(), buf.size())) > 0) total += r;
  ::close(fd);
  return total;
}

// The counter x_plain_read is the reopen's mean time over a plain read's of the same file,
// timed in the same run right after the reopens.
void BM_Reopen(benchmark::State& state) {
  const std::string& path = TablePath(state.range(0), state.range(1) != 0);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Code4 code;
    Data4 data;
    if (data.open(code, path.c_str()) != 0 || data.reindex() != 0 || data.select("NAME_TAG") != 0)
      state.SkipWithError("open failed");
    benchmark::DoNotOptimize(data.recCount());
    data.close();
  }
  const std::chrono::duration<double> reopens = std::chrono::steady_clock::now() - start;
  std::vector<char> buf(1 << 20);
  const long plainRuns = std::max<long>(10, static_cast<long>(state.iterations()));
  const auto plainStart = std::chrono::steady_clock::now();
  for (long i = 0; i < plainRuns; ++i) benchmark::DoNotOptimize(PlainRead(path, buf));
  const std::chrono::duration<double> plain = std::chrono::steady_clock::now() - plainStart;
  if (state.iterations() > 0)
    state.counters["x_plain_read"] =
        (reopens.count() / static_cast<double>(state.iterations())) / (plain.count() / static_cast<double>(plainRuns));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(std::filesystem::file_size(path)));
}

// One plain read of the whole file in 1 MB blocks, for comparison with Reopen.
void BM_SequentialRead(benchmark::State& state) {
  const std::string& path = TablePath(state.range(0));
  std::vector<char> buf(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(PlainRead(path, buf));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(std::filesystem::file_size(path)));
}

// Seeking every name once, in random order; time per seek (with the record read).
void BM_Seek(benchmark::State& state) {
  const long n = state.range(0);
  Code4 code;
  Data4 data;
  if (data.open(code, TablePath(n).c_str()) != 0 || data.reindex() != 0 || data.select("NAME_TAG") != 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<std::string> keys;
  for (long i = 1; i <= n; ++i) keys.push_back(Padded(i));
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  std::size_t k = 0;
  for (auto _ : state) {
    if (data.seek(keys[k].c_str(), 32) != r4success) state.SkipWithError("name not found");
    if (++k == keys.size()) k = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// Browsing every row in name order through a relation, reading the name of each.
void BM_BrowseNameOrder(benchmark::State& state) {
  const long n = state.range(0);
  Code4 code;
  Data4 data;
  if (data.open(code, TablePath(n).c_str()) != 0 || data.reindex() != 0 || data.select("NAME_TAG") != 0) {
    state.SkipWithError("open failed");
    return;
  }
  Field4 name(data, "NAME");
  Relate4set rel(data);
  for (auto _ : state) {
    long rows = 0;
    for (int rc = rel.top(); rc == 0; rc = rel.skip(1)) {
      benchmark::DoNotOptimize(name.ptr());
      ++rows;
    }
    if (rows != n) state.SkipWithError("rows missing");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Sorting the browse by northing (a header tap in the coordinate grid) and visiting the first rows.
void BM_SortByNorthing(benchmark::State& state) {
  const long n = state.range(0);
  Code4 code;
  Data4 data;
  if (data.open(code, TablePath(n).c_str()) != 0 || data.reindex() != 0 || data.select("NAME_TAG") != 0) {
    state.SkipWithError("open failed");
    return;
  }
  data.alias("Alias");
  Relate4set rel(data);
  bool up = true;
  for (auto _ : state) {
    rel.sortSet(up ? "ASCEND(Alias->NORTH)" : "DESCEND(Alias->NORTH)");
    up = !up;
    if (rel.top() != 0) state.SkipWithError("sort failed");
    for (int i = 0; i < 20; ++i) rel.skip(1);
  }
}

}  // namespace

// The job sizes: 10,000 and 100,000 points (the short mode: 1,000 and 10,000).
const long kSmall = tw::bench::Pick(10000L, 1000L), kLarge = tw::bench::Pick(100000L, 10000L);
BENCHMARK(BM_CreatePoints)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(tw::bench::Pick(3, 1));
BENCHMARK(BM_Reopen)->Args({kSmall, 1})->Args({kLarge, 1})->Args({kLarge, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrowseNameOrder)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByNorthing)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

TW_BENCHMARK_MAIN();
