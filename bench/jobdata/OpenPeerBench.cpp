// Run: bench_open_peers [--benchmark_filter=...]. Each case runs ours and its peer alternately
// in the same iterations and reports both times and their ratio (counter "ratio", ours / peer):
//   JobOpen/N     OpenDatabase + LoadPoints of a job of N points (names in a shuffled order,
//                 so name order is not record order) beside shapelib's DBFOpen reading every
//                 field of every record of the same table. Aim: ratio <= 3 at every size.
//   SurfaceImport/P  LandXML::Import of a surface of P points and 2P faces beside a bare expat
//                 parse of the same file in the same blocks. Aim: ratio <= 2.
// Peak memory: run one case per process under /usr/bin/time -v.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LandXML.h"
#include "app/jobdata/LandXMLFactory.h"
#include "app/jobdata/SvPnts.h"
#include "bench/BenchmarkMain.h"
#include "platform/framework/Afx.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "tools/base/CgPointDB.h"
#include "bench/jobdata/BareParse.h"
#include "bench/jobdata/Fixtures.h"

namespace {

using namespace jobdatabench;
using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string Folder() {
  static std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "twpeerbenchXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return tmpl;
  }();
  return dir;
}

// Runs ours and the peer alternately, each iteration timing both by hand; after them the
// untimed clean-up (closing what ours opened).
template <class Ours, class Peer, class CleanUp>
void Alternate(benchmark::State& state, Ours&& ours, Peer&& peer, CleanUp&& cleanUp) {
  double mine = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    peer();
    auto t2 = Clock::now();
    cleanUp();
    mine += Seconds(t0, t1);
    theirs += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = mine / n * 1e3;
  state.counters["peer_ms"] = theirs / n * 1e3;
  state.counters["ratio"] = theirs > 0 ? mine / theirs : 0;
}

// ---- job open ----

// shapelib reading every record: text fields as text, numeric ones as numbers.
long ShapelibRead(const std::string& path) {
  DBFHandle h = DBFOpen(path.c_str(), "rb");
  if (!h) std::abort();
  long sum = 0;
  const int n = DBFGetRecordCount(h), f = DBFGetFieldCount(h);
  for (int r = 0; r < n; ++r)
    for (int i = 0; i < f; ++i) {
      if (DBFGetFieldInfo(h, i, nullptr, nullptr, nullptr) == FTString)
        sum += static_cast<long>(std::string(DBFReadStringAttribute(h, r, i)).size());
      else sum += static_cast<long>(DBFReadDoubleAttribute(h, r, i));
    }
  DBFClose(h);
  return sum;
}

void JobOpen(benchmark::State& state) {
  const long n = state.range(0);
  const std::string dir = Folder() + "/job" + std::to_string(n);
  std::filesystem::create_directories(dir);
  tw::SetDeviceRoot(dir);
  tw::CreateFolders(L"\\Job");
  const std::string host = dir + "/Job/Job.dbf";
  if (!std::filesystem::exists(host)) WritePointsTable(host, n);
  CountingMap map;
  tw::jobdata::SetMapSeam(&map);
  CSvPnts access;
  tw::jobdata::SetCurrentPointAccess(&access);
  tw::jobdata::SetAlphaNumericSetting(0);
  Code4 code;
  CgPointsLQ* points = nullptr;
  long loaded = 0;
  Alternate(
      state,
      [&] {
        points = new CgPointsLQ(nullptr);
        tw::jobdata::SetTheJobPoints(points);
        access.SetPoints(points);
        points->Table().SetCodebase(&code);
        if (points->OpenDatabase(L"\\Job\\Job.dbf") != 1 || points->LoadPoints() != 1) std::abort();
        loaded = points->pointMap().GetCount();
      },
      [&] { benchmark::DoNotOptimize(ShapelibRead(host)); },
      [&] {
        access.SetPoints(nullptr);
        code.closeAll();
      });
  if (loaded != n) state.SkipWithError("not every point was loaded");
  tw::jobdata::SetMapSeam(nullptr);
  tw::jobdata::SetCurrentPointAccess(nullptr);
}
// 10^4, 10^5 and 10^6 points; the short mode (bench/BenchShort.h) takes the smallest only.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000);
  if (!tw::bench::Short()) b->Arg(100000)->Arg(1000000);
}
BENCHMARK(JobOpen)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- LandXML surface import ----

std::string WriteSurface(long points, long faces) {
  const std::string path = Folder() + "/surface" + std::to_string(points) + ".xml";
  if (std::filesystem::exists(path)) return path;
  WriteSurfaceFile(path, points, faces);
  return path;
}

void BareParse(const std::string& path) {
  if (!ParseBare(path)) std::abort();
}

void SurfaceImport(benchmark::State& state) {
  const long n = state.range(0);
  const std::string path = WriteSurface(n, 2 * n);
  const std::wstring wide(path.begin(), path.end());
  std::unique_ptr<tw::jobdata::LandXMLModelFactory> factory;
  double model = 0;
  Alternate(
      state,
      [&] {
        const std::size_t before = mallinfo2().uordblks;
        factory = std::make_unique<tw::jobdata::LandXMLModelFactory>();
        tw::jobdata::LandXML reader(*factory);
        reader.SetShowMessages(false);
        if (!reader.Import(wide.c_str())) std::abort();
        model = static_cast<double>(mallinfo2().uordblks - before);
      },
      [&] { BareParse(path); }, [&] { factory.reset(); });
  // The heap the imported model holds (its points and faces as it stores them), and the
  // process's peak so far: run one size per process for a peak of its own.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["model_MB"] = model / 1e6;
  state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}
BENCHMARK(SurfaceImport)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxWinInit();
  if (!tw::bench::InitializeBenchmarks(argc, argv)) return 1;
  const int status = tw::bench::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
