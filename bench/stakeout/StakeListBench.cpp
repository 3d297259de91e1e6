// Run: bench_stakeout_lists [Google Benchmark flags]. The stake list and the cut sheet at the
// sizes a stake-out job reaches:
//   StakeList/Fill/N            the list's rows into the grid (the screen's Fill)
//   StakeList/Renumber/N        stake orders 1..N by name, the records rewritten as one batch
//   StakeList/OrderByNearest/N  greedy nearest-neighbour order from the first row, the records
//                               rewritten as one batch
//     N = 1,000 and 5,000 job points in the job's points table, all on the list
//   CutSheet/Make/10000         the raw file's cut sheet of 10,000 stakes (DE, SD, CF, SK)
//   CutSheet/View/10000         that report read into the report viewer
// Targets: the list operations of 1,000 points under 1 s; the cut sheet made and shown under 2 s.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/rawdata/CSVViewerDlg.h"
#include "app/rawdata/RawHost.h"
#include "app/rawdata/TDSRaw.h"
#include "bench/BenchmarkMain.h"
#include "platform/framework/Afx.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "tools/calc/Crds.h"

namespace {

std::string Root() {
  static const std::string root = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("twstakelists" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    tw::SetDeviceRoot(dir.string());
    tw::CreateFolders(L"\\Job");
    return dir.string();
  }();
  return root;
}

class GridHost : public CWnd {
 public:
  BOOL CreateTop() { return CreateEx(0, L"TwBench", L"stake list", WS_POPUP, CRect(0, 0, 480, 560), nullptr, 0); }
};

// A job of n points scattered over 2 km, all put on the stake list in a shuffled order, and
// the grid the stake list screen shows them in.
class ListJob {
 public:
  explicit ListJob(int n) {
    Root();
    const CString table = CString::FromUtf8("\\Job\\List" + std::to_string(n) + ".dbf");
    tw::jobdata::SetAlphaNumericSetting(0);
    tw::jobdata::SetCurrentPointAccess(&access_);
    auto* points = new CgPointsLQ(nullptr);
    tw::jobdata::SetTheJobPoints(points);
    access_.SetPoints(points);
    access_.SetJobFolder(L"\\Job\\");
    points->Table().SetCodebase(&code_);
    if (points->OpenDatabase(table) != 1 || points->LoadPoints() != 1) std::abort();
    theLXDoc().m_jobPoints = points;
    theLXDoc().cgPoints().SetJobPoints(points);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> place(0, 2000);
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      order[static_cast<std::size_t>(i)] = i + 1;
      PNT p;
      crds_initPnt(&p);
      std::swprintf(p.name, 33, L"%d", i + 1);
      std::wcscpy(p.code, L"PEG");
      p.N = 5000000.0 + place(rng), p.E = 400000.0 + place(rng), p.Z = 100.0;
      if (access_.StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 1) != 1) std::abort();
    }
    std::shuffle(order.begin(), order.end(), rng);
    StakingListLQ& list = theLXDoc().stakingList();
    for (int i : order) {
      PNT p;
      crds_initPnt(&p);
      std::swprintf(p.name, 33, L"%d", i);
      if (list.AddPoint(&p, nullptr) != 1) std::abort();
    }
    if (!host_.CreateTop() || !grid_.Create(CRect(0, 0, 480, 560), &host_, 1150)) std::abort();
    grid_.SetColumnCount(4);
    grid_.SetFixedRowCount(1);
  }
  ~ListJob() {
    StakingListLQ& list = theLXDoc().stakingList();
    list.Clear();
    theLXDoc().m_jobPoints = nullptr;
    theLXDoc().cgPoints().SetJobPoints(nullptr);
    access_.SetPoints(nullptr);
    tw::jobdata::SetCurrentPointAccess(nullptr);
    code_.closeAll();
    grid_.DestroyWindow();
    host_.DestroyWindow();
  }
  StakingListLQ& List() { return theLXDoc().stakingList(); }
  CGridCtrl& Grid() { return grid_; }

 private:
  Code4 code_;
  CSvPnts access_;
  GridHost host_;
  CGridCtrl grid_;
};

ListJob& Job(int n) {
  static std::unique_ptr<ListJob> job;
  static int size = 0;
  if (size != n) {
    job.reset();
    job = std::make_unique<ListJob>(n);
    size = n;
  }
  return *job;
}

void StakeListFill(benchmark::State& state) {
  ListJob& job = Job(static_cast<int>(state.range(0)));
  for (auto _ : state) job.List().FillGrid(&job.Grid());
  state.counters["rows"] = job.Grid().GetRowCount() - 1;
}

void StakeListRenumber(benchmark::State& state) {
  ListJob& job = Job(static_cast<int>(state.range(0)));
  job.List().FillGrid(&job.Grid());
  for (auto _ : state) job.List().Renumber(&job.Grid());
}

void StakeListOrderByNearest(benchmark::State& state) {
  ListJob& job = Job(static_cast<int>(state.range(0)));
  job.List().FillGrid(&job.Grid());
  for (auto _ : state) job.List().OrderByNearest(&job.Grid(), 1);
}

// 1,000 and 5,000 job points; the short mode (bench/BenchShort.h) takes 1,000 once.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000);
  if (!tw::bench::Short()) b->Arg(5000);
}
BENCHMARK(StakeListFill)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(StakeListRenumber)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(tw::bench::Pick(3, 1));
BENCHMARK(StakeListOrderByNearest)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(tw::bench::Pick(3, 1));

// A raw file of n stakes, each as the stake bar writes it: the alignment details, the design
// point, the deltas and the stake record.
void WriteStakes(int n) {
  std::ofstream out(Root() + "/Job/cut.raw", std::ios::binary | std::ios::trunc);
  out << "MO,AD0,UN1,SF1.000000,EC0,EO0.0,AU0\n";
  for (int i = 0; i < n; ++i) {
    out << "CF,ST" << 10 * (i % 500) << ".000,OL3.500,OD1\n"
        << "DE,PND" << i << ",N 5010.0000,E 1010.0000,EL100.0000,--KERB, TOP\n"
        << "SD,ND0.0100,ED-0.0050,LD0.0200\n"
        << "SK,OP1,FP" << 10000 + i << ",AR45.00000,ZE90.00000,SD14.1421,--KERB, TOP\n";
  }
}

class NoJobHost : public tw::rawdata::RawHost {};

void CutSheetMake(benchmark::State& state) {
  WriteStakes(static_cast<int>(state.range(0)));
  NoJobHost host;
  CTDSRaw raw(&host);
  raw.SetFilePath(L"\\Job\\cut.raw");
  for (auto _ : state)
    if (raw.ProcessFile(CTDSRaw::kCutSheet, L"\\Job\\cut.csv", 1) != 1) state.SkipWithError("no cut sheet");
}

void CutSheetView(benchmark::State& state) {
  WriteStakes(static_cast<int>(state.range(0)));
  NoJobHost host;
  CTDSRaw raw(&host);
  raw.SetFilePath(L"\\Job\\cut.raw");
  if (raw.ProcessFile(CTDSRaw::kCutSheet, L"\\Job\\cut.csv", 1) != 1) state.SkipWithError("no cut sheet");
  std::size_t rows = 0;
  for (auto _ : state) {
    CCSVViewerDlg viewer;
    viewer.SetFile(L"\\Job\\cut.csv", L',', 1, -1);
    if (!viewer.Load()) state.SkipWithError("the viewer refused the report");
    rows = viewer.Rows().size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(CutSheetMake)->Arg(tw::bench::Pick(10000, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK(CutSheetView)->Arg(tw::bench::Pick(10000, 1000))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The grid needs the window system; off screen unless one is given.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxWinInit();
  theLXDoc().Init(0);
  if (!tw::bench::InitializeBenchmarks(argc, argv)) return 1;
  const int status = tw::bench::RunBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Root());
  return status;
}
