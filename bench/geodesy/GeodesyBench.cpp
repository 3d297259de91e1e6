// Run: bench_geodesy [--benchmark_filter=...]. Compare LlhToGrid/<system> with BareProjTrans of
// the same system (target: within 1.2x without a geoid); LlhToGridGeoid adds a .byn geoid;
// TwoThreads reports the rate through the convert lock and the number of busy answers (4s);
// FillLists times the group list and the largest system list (target: under 300 ms).

#include <benchmark/benchmark.h>
#include <proj.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/gnssui/GPSPosition.h"
#include "app/shell/ComboEx.h"
#include "bench/BenchmarkMain.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Sync.h"

namespace {

struct System {
  const char* key;
  double lon0, lat0;  // a point inside its area
};
const System kSystems[] = {{"EPSG:32633", 15.0, 45.0}, {"EPSG:2154", 2.5, 47.0}, {"EPSG:2048", 19.0, -33.0}};

// The static initialiser does the set-up once, on the first call; later calls just return the
// path. Whatever loads resources or opens the mapping directory has to come after it.
std::string Root() {
  static std::string root = [] {
    AfxWinInit();
    if (!tw::res::CurrentModule()) AfxSetResourceHandle(tw::res::LoadDefaultModule());
    std::string tmpl = (std::filesystem::temp_directory_path() / "twbenchXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    std::filesystem::create_directories(tmpl + "/Programs/mapping");
    tw::SetDeviceRoot(tmpl);
    // A .byn geoid over the whole of the three areas: 1 arc-minute nodes, 4-byte values.
    const int south = -40 * 3600, north = 55 * 3600, west = -10 * 3600, east = 25 * 3600, d = 60;
    // The header is 80 bytes, zero wherever put writes nothing, and the nodes follow it directly.
    // Bounds and spacing are in arc-seconds.
    std::string out(80, '\0');
    auto put = [&out](size_t at, const void* p, size_t n) { std::memcpy(&out[at], p, n); };
    int32_t bounds[4] = {south, north, west, east};
    int16_t spacing[2] = {d, d};
    double factor = 1000.0;
    int16_t size = 4, order = 1;
    put(0, bounds, 16);
    put(16, spacing, 4);
    put(24, &factor, 8);
    put(32, &size, 2);
    put(48, &order, 2);
    // Both edges carry nodes, hence the + 1: 95 degrees give 5701 rows and 35 degrees 2101
    // columns, 11977801 nodes or about 48 MB.
    int rows = (north - south) / d + 1, cols = (east - west) / d + 1;
    for (int i = 0; i < rows * cols; ++i) {
      int32_t v = 20000 + (i % 977);
      out.append(reinterpret_cast<const char*>(&v), 4);
    }
    // The temporary stream is closed at the end of this statement, so the grid is completely
    // written before a converter can open it.
    std::ofstream(tmpl + "/Programs/mapping/bench.byn", std::ios::binary) << out;
    std::atexit([] { std::filesystem::remove_all(Root()); });
    return tmpl;
  }();
  return root;
}

// Each point is {longitude, latitude}, within half a degree of the system's centre. The fixed seed
// gives the converter and bare PROJ the same positions. The length, 65536, must stay a power of
// two because callers wrap their index with size() - 1.
std::vector<std::array<double, 2>> Points(const System& s) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<std::array<double, 2>> pts(1 << 16);
  for (auto& p : pts) p = {s.lon0 + u(rng), s.lat0 + u(rng)};
  return pts;
}

// All callers share one converter, and each call switches it to another system and geoid, so a
// reference from an earlier call sees the change too. Root() comes first because the mapping
// directory is set up under the device root. A failed switch aborts, as timing the wrong system
// would mean nothing.
CGPSPosition& Converter(const char* key, const char* geoid) {
  Root();
  static CGPSPosition conv;
  static bool mapped = conv.SetMappingDirectory(L"bench");
  (void)mapped;
  if (!conv.SetJobSystem(key, geoid)) {
    std::fprintf(stderr, "%s / %s: %ls\n", key, geoid, conv.GetLastError().GetString());
    std::abort();
  }
  return conv;
}

void LlhToGrid(benchmark::State& state, const char* geoid) {
  const System& s = kSystems[state.range(0)];
  CGPSPosition& conv = Converter(s.key, geoid);
  auto pts = Points(s);
  size_t i = 0;
  double n, e, h, sum = 0;
  for (auto _ : state) {
    // A million iterations go round the 65536 points about 15 times; the mask avoids a division in
    // the timed loop.
    const auto& p = pts[i++ & (pts.size() - 1)];
    // The converter takes latitude first, the reverse of the order in the point.
    conv.LlhToGrid(p[1], p[0], 100.0, &n, &e, &h);
    sum += n;
  }
  benchmark::DoNotOptimize(sum);
  state.SetLabel(s.key);
  state.SetItemsProcessed(state.iterations());
}

void BM_LlhToGrid(benchmark::State& state) {
  // The string below comes from the resource module that Root() loads.
  Root();
  CString none;
  none.LoadString(27030);
  std::string n;
  // Narrows character by character, which keeps the name intact only while it is plain ASCII.
  for (int k = 0; k < none.GetLength(); ++k) n += static_cast<char>(none[k]);
  LlhToGrid(state, n.c_str());
}
void BM_LlhToGridGeoid(benchmark::State& state) { LlhToGrid(state, "bench.byn"); }

void BM_BareProjTrans(benchmark::State& state) {
  const System& s = kSystems[state.range(0)];
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", s.key, nullptr);
  // Puts longitude first; EPSG:4326 by itself takes latitude first, and the loop passes p[0], the
  // longitude, as x.
  PJ* op = proj_normalize_for_visualization(ctx, raw);
  auto pts = Points(s);
  size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    const auto& p = pts[i++ & (pts.size() - 1)];
    PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(p[0], p[1], 0, 0));
    sum += c.xy.y;
  }
  benchmark::DoNotOptimize(sum);
  state.SetLabel(s.key);
  state.SetItemsProcessed(state.iterations());
  proj_destroy(op);
  proj_destroy(raw);
  proj_context_destroy(ctx);
}

// The convert lock alone: the part of LlhToGrid's cost beyond proj_trans that is not the
// converter's own work.
void BM_ConvertLockOnly(benchmark::State& state) {
  // Created unowned, so each wait in the loop acquires it and each release frees it again. With no
  // other holder this is the uncontended cost.
  HANDLE m = CreateMutex(nullptr, FALSE, L"ConvertMutex");
  for (auto _ : state) {
    WaitForSingleObject(m, 200);
    ReleaseMutex(m);
  }
  CloseHandle(m);
}

void BM_TwoThreads(benchmark::State& state) {
  static CGPSPosition* conv = nullptr;
  // Only thread 0 sets the shared pointer. The other thread must not use it before the loop, where
  // the library holds all threads until everyone has arrived.
  if (state.thread_index() == 0) conv = &Converter("EPSG:32633", "bench.byn");
  auto pts = Points(kSystems[0]);
  size_t i = 0;
  int64_t busy = 0;
  double n, e, h;
  for (auto _ : state) {
    const auto& p = pts[i++ & (pts.size() - 1)];
    if (conv->LlhToGrid(p[1], p[0], 100.0, &n, &e, &h) == 4) ++busy;
  }
  // The average over the threads, not the sum: 10 and 30 busy answers are reported as 20.
  state.counters["fours"] = benchmark::Counter(static_cast<double>(busy), benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(state.iterations());
}

void BM_FillLists(benchmark::State& state) {
  Root();
  CGPSPosition& conv = Converter("EPSG:32633", "bench.byn");
  CWnd host;
  host.CreateEx(0, L"TwBenchHost", L"host", WS_POPUP, CRect(0, 0, 300, 300), nullptr, 0);
  CComboEx groups, systems;
  groups.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &host, 1);
  systems.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &host, 2);
  for (auto _ : state) {
    conv.FillGroupCombo(&groups, L"USA", 1);
    // The group list has to be filled first: the item data of its selected entry chooses which
    // systems are listed.
    conv.FillSystemCombo(&systems, static_cast<int>(groups.GetItemData(groups.GetCurSel())), "EPSG:26945");
  }
  // Read before the host goes, since destroying it destroys its child combo boxes.
  state.counters["systems"] = systems.GetCount();
  host.DestroyWindow();
}

}  // namespace

const benchmark::IterationCount kMillion = tw::bench::Pick<benchmark::IterationCount>(1000000, 1000);
// The range arguments are indices into kSystems and must stay within it.
BENCHMARK(BM_LlhToGrid)->DenseRange(0, 2)->Iterations(kMillion);
BENCHMARK(BM_BareProjTrans)->DenseRange(0, 2)->Iterations(kMillion);
BENCHMARK(BM_LlhToGridGeoid)->DenseRange(0, 2)->Iterations(kMillion);
BENCHMARK(BM_ConvertLockOnly)->Iterations(kMillion);
// Iterations count per thread, so two halves make the same million conversions. Real time is used
// because a thread waiting for the lock uses hardly any CPU time, which would flatter the rate.
BENCHMARK(BM_TwoThreads)->Threads(2)->Iterations(kMillion / 2)->UseRealTime();
BENCHMARK(BM_FillLists)->Unit(benchmark::kMillisecond)->Iterations(tw::bench::Pick(5, 1));

TW_BENCHMARK_MAIN();
