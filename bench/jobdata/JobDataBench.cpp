// Run: bench_jobdata [points ...] (default 10000 100000). For each size a job table with
// realistic names and codes is written to a temporary folder, then:
//   open      OpenDatabase + LoadPoints (markers through a counting map), best of 3
//   shapelib  shapelib's DBFOpen reading every field of every record of the same file
//   nearest   1000 NearestPoint calls at random places (answers checked against a table walk
//             for the first 20)
//   stores    1000 StoreWithNextId into the job (same-place search, append, flush each)
//   flush     one flush of the table after a changed record
//   lazy      the name, code and description of every point through the table-reading getters
//   loaded    the same through the values loaded with the points (must be equal)
//   grid      the coordinate grid over the table: a screenful of cells (20 rows, every
//             column) fetched through the grid at the last rows, in name order and again
//             after sorting by EAST; then 1000 selected rows deleted (best of one run)
// Peak memory is the process's maximum resident size after the size's runs. Run one size per
// process to read its own peak.

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchShort.h"
#include "bench/JobPoints.h"
#include "testing/JobPoints.h"
#include "tools/base/CgPointDB.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "platform/framework/Afx.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "tools/calc/Crds.h"
#include "bench/jobdata/Fixtures.h"

namespace {

using namespace jobdatabench;
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

class NextId : public tw::jobdata::SurveySeam {
 public:
  CString GetNextPointId() override {
    CString s;
    s.Format(L"%ld", next);
    return s;
  }
  void SetNextPointId(const CString& name) override { next = std::wcstol(name.GetString(), nullptr, 10) + 1; }
  long next = 0;
};

struct Shapelib {
  void* lib = nullptr;
  void* (*open)(const char*, const char*) = nullptr;
  int (*records)(void*) = nullptr;
  int (*fields)(void*) = nullptr;
  const char* (*str)(void*, int, int) = nullptr;
  double (*dbl)(void*, int, int) = nullptr;
  void (*close)(void*) = nullptr;
  bool Load() {
    lib = dlopen("libshp.so.2", RTLD_NOW);
    if (!lib) lib = dlopen("libshp.so", RTLD_NOW);
    if (!lib) return false;
    open = reinterpret_cast<void* (*)(const char*, const char*)>(dlsym(lib, "DBFOpen"));
    records = reinterpret_cast<int (*)(void*)>(dlsym(lib, "DBFGetRecordCount"));
    fields = reinterpret_cast<int (*)(void*)>(dlsym(lib, "DBFGetFieldCount"));
    str = reinterpret_cast<const char* (*)(void*, int, int)>(dlsym(lib, "DBFReadStringAttribute"));
    dbl = reinterpret_cast<double (*)(void*, int, int)>(dlsym(lib, "DBFReadDoubleAttribute"));
    close = reinterpret_cast<void (*)(void*)>(dlsym(lib, "DBFClose"));
    return open && records && fields && str && dbl && close;
  }
  // Reads every record: the text fields as text, the numeric ones as numbers.
  double Read(const std::string& path, long& checksum) {
    const auto t0 = Clock::now();
    void* h = open(path.c_str(), "rb");
    if (!h) return -1;
    const int n = records(h), f = fields(h);
    for (int r = 0; r < n; ++r) {
      for (int i = 0; i < f; ++i) {
        if (i >= 2 && i <= 4) checksum += static_cast<long>(dbl(h, r, i));
        else checksum += static_cast<long>(std::string(str(h, r, i)).size());
      }
    }
    close(h);
    return Ms(t0, Clock::now());
  }
};

class GridHost : public CWnd {
 public:
  BOOL CreateTop() { return CreateEx(0, L"TwBench", L"grid", WS_POPUP, CRect(0, 0, 480, 560), nullptr, 0); }
};

// One screenful of cells at the grid's last rows, fetched as the grid's painting does (through
// its virtual-mode callback); the time in ms.
double Screenful(CGridCtrl& grid) {
  const int last = grid.GetRowCount() - 1;
  grid.EnsureVisible(last, 0);
  const CCellRange visible = grid.GetVisibleNonFixedCellRange();
  const int top = std::max(1, std::min(visible.GetMinRow(), last - 19));
  const auto t0 = Clock::now();
  long chars = 0;
  for (int r = top; r <= last; ++r)
    for (int c = 0; c < grid.GetColumnCount(); ++c) chars += grid.GetItemText(r, c).GetLength();
  const double ms = Ms(t0, Clock::now());
  if (chars == 0) std::printf("          (NO CELL TEXT at row %d)\n", last);
  return ms;
}

void GridRuns(CgPointsLQ& points) {
  GridHost host;
  if (!host.CreateTop()) return;
  CGridCtrl grid;
  if (!grid.Create(CRect(0, 0, 480, 560), &host, 1150)) return;
  auto t0 = Clock::now();
  points.SetupBrowseGrid(&grid, 0);
  std::printf("grid      %10.1f ms  set-up over %d rows\n", Ms(t0, Clock::now()), grid.GetRowCount() - 1);
  std::printf("          %10.1f ms  a screenful of cells at row %d, name order\n", Screenful(grid),
              grid.GetRowCount() - 1);
  t0 = Clock::now();
  points.SortByColumn(&grid, 0, 2);  // EAST in north-east order
  const double sort = Ms(t0, Clock::now());
  std::printf("          %10.1f ms  the same after sorting by EAST (the sort itself %.1f ms)\n", Screenful(grid), sort);
  // 1000 rows spread over the table.
  const int rows = grid.GetRowCount() - 1;
  for (int i = 0; i < 1000; ++i) {
    const int r = 1 + static_cast<int>(static_cast<long long>(i) * rows / 1000);
    for (int c = 1; c < grid.GetColumnCount(); ++c) grid.SetItemState(r, c, GVIS_SELECTED);
  }
  t0 = Clock::now();
  const int deleted = points.DeleteSelectedRows(&grid);
  std::printf("delete    %10.1f ms  (%d selected rows deleted, %d rows left)\n", Ms(t0, Clock::now()), deleted,
              grid.GetRowCount() - 1);
  grid.DestroyWindow();
  host.DestroyWindow();
}

void RunSize(long n, Shapelib* shp) {
  const tw::bench::BenchDevice device("twjobbench");
  const std::string host = device.JobTable();
  WritePointsTable(host, n);
  std::printf("\n== %ld points (%.1f MB table)\n", n, std::filesystem::file_size(host) / 1e6);

  CountingMap map;
  tw::jobdata::SetMapSeam(&map);
  NextId survey;
  survey.next = n + 1;
  tw::jobdata::SetSurveySeam(&survey);
  Code4 code;
  CSvPnts access;
  tw::bench::UsePointAccess(access);

  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    access.SetPoints(nullptr);
    code.closeAll();
    const auto t0 = Clock::now();
    if (tw::testing::OpenJobPoints(access, code) != 1 || access.GetPoints()->LoadPoints() != 1) std::abort();
    best = std::min(best, Ms(t0, Clock::now()));
    if (n >= 1000000) break;
  }
  CgPointsLQ& points = *access.GetPoints();
  if (std::getenv("TW_BENCH_OPEN_ONLY")) {
    std::printf("open      %10.1f ms\n", best);
    return;
  }
  std::printf("open      %10.1f ms  (%d points, %ld markers)\n", best, points.pointMap().GetCount(), map.key);
  if (shp) {
    long checksum = 0;
    double read = 1e30;
    for (int run = 0; run < 3; ++run) read = std::min(read, shp->Read(host, checksum));
    std::printf("shapelib  %10.1f ms  (open / shapelib = %.2f)\n", read, best / read);
  }

  std::mt19937 rng(5);
  std::uniform_real_distribution<double> dn(5000000.0 - 100, 5002100.0), de(400000.0 - 100, 402100.0);
  std::vector<std::pair<double, double>> probes(1000);
  for (auto& p : probes) p = {dn(rng), de(rng)};
  auto t0 = Clock::now();
  long found = 0;
  for (const auto& p : probes) found += points.NearestPoint(p.first, p.second, 0) ? 1 : 0;
  std::printf("nearest   %10.1f ms  (1000 calls, %ld found)\n", Ms(t0, Clock::now()), found);
  int same = 0;
  for (int i = 0; i < 20; ++i) {
    same += points.NearestPoint(probes[i].first, probes[i].second, i % 7) ==
            points.NearestPointScan(probes[i].first, probes[i].second, i % 7);
  }
  t0 = Clock::now();
  points.NearestPointScan(probes[0].first, probes[0].second, 0);
  std::printf("          (one walk over the table: %.1f ms; %d of 20 answers equal)\n", Ms(t0, Clock::now()), same);

  t0 = Clock::now();
  int stored = 0;
  for (int i = 0; i < 1000; ++i) {
    PNT p;
    crds_initPnt(&p);
    p.N = dn(rng);
    p.E = de(rng);
    p.Z = 101.5;
    crds_copyText(p.code, L"SPOT", 66);
    stored += access.StoreWithNextId(&p, nullptr);
  }
  std::printf("stores    %10.1f ms  (1000 stores with same-place search and a flush each, %d stored)\n",
              Ms(t0, Clock::now()), stored);
  CgPointLQ* first = points.pointMap().Find(L"1");
  t0 = Clock::now();
  for (int i = 0; i < 100; ++i) {
    first->setElevation(100.0 + i);
    points.Table().RecFind(L"1");
    points.Table().RecAssign(first);
    points.Table().DBFlush();
  }
  std::printf("flush     %10.3f ms  (one record rewritten and flushed)\n", Ms(t0, Clock::now()) / 100);

  t0 = Clock::now();
  long lazyLen = 0;
  points.pointMap().ForEach([&](CgPointLQ* p) {
    lazyLen += p->getName().GetLength() + p->getCode().GetLength() + p->getDesc().GetLength();
    return true;
  });
  const double lazy = Ms(t0, Clock::now());
  t0 = Clock::now();
  long loadedLen = 0;
  points.pointMap().ForEach([&](CgPointLQ* p) {
    loadedLen += p->LoadedName().GetLength() + p->LoadedCode().GetLength() + p->LoadedDesc().GetLength();
    return true;
  });
  std::printf("lazy      %10.1f ms  loaded %.1f ms  (%s)\n", lazy, Ms(t0, Clock::now()),
              lazyLen == loadedLen ? "equal values" : "VALUES DIFFER");
  GridRuns(points);
  std::printf("peak RSS  %10.1f MB\n", PeakKb() / 1024.0);

  tw::bench::CloseJobPoints(code, access);
  tw::jobdata::SetMapSeam(nullptr);
  tw::jobdata::SetSurveySeam(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // The grid runs need the window system; off screen unless one is given.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxWinInit();
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = tw::bench::Pick<std::vector<long>>({10000, 100000}, {2000});
  Shapelib shp;
  const bool haveShp = shp.Load();
  if (!haveShp) std::printf("(shapelib's libshp.so.2 not found: no side-by-side read)\n");
  for (long n : sizes) RunSize(n, haveShp ? &shp : nullptr);
  return 0;
}
