// Run: bench_find [points ...] (default 10000 100000 1000000; TW_BENCH_SHORT=1: 10000 and a
// few rounds). Finding a point by name on the coordinate grid (the point search's names, with the
// grid's browse in name order and again sorted by EAST) beside a plain look-up of the same name
// in the same table (the name tag's seek and a read of the record), in alternating rounds of
// one name each at random over the table. Prints the median and the range of each and the
// ratio of the medians (goal: at most 2, and under 10 ms at 10^6 points); a range of 100 names
// and a list of ten are timed for the record.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/FindDlg.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "bench/jobdata/Fixtures.h"
#include "platform/framework/Afx.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "tools/base/PntNames.h"
#include "tools/calc/CalcHooks.h"

namespace {

using namespace jobdatabench;
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

bool Short() {
  const char* s = std::getenv("TW_BENCH_SHORT");
  return s && *s && std::string(s) != "0";
}

class NoNextId : public tw::jobdata::SurveySeam {
 public:
  CString GetNextPointId() override { return L"1"; }
  void SetNextPointId(const CString&) override {}
};

// Name ranges as the program tests them (its application answers the calculation library so).
struct NameRanges : CalcAppHooks {
  int NameIsInList(const wchar_t* name, const wchar_t* first, const wchar_t* last) override {
    return names.IsInList(name, first, last);
  }
  CPntNames names;
};

class GridHost : public CWnd {
 public:
  BOOL CreateTop() { return CreateEx(0, L"TwBench", L"grid", WS_POPUP, CRect(0, 0, 480, 560), nullptr, 0); }
};

struct Series {
  std::vector<double> ms;
  double Median() const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
  double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void Report(const char* what, const Series& ours, const Series& peer) {
  std::printf("%-34s ours %9.4f ms (%.4f-%.4f)  peer %9.4f ms (%.4f-%.4f)  ratio %.2f\n", what, ours.Median(),
              ours.Min(), ours.Max(), peer.Median(), peer.Min(), peer.Max(),
              peer.Median() > 0 ? ours.Median() / peer.Median() : 0.0);
  std::fflush(stdout);
}

// Rounds of one name each: the point search on the grid, then the plain look-up of the same name.
void NameRounds(const char* what, CgPointsLQ& points, CFindDlg& find, CGridCtrl& grid, long n, int rounds,
                std::mt19937& rng) {
  std::uniform_int_distribution<long> pick(1, n);
  Series ours, peer;
  long wrong = 0;
  for (int i = 0; i < rounds; ++i) {
    const CString name = CString(std::to_wstring(pick(rng)).c_str());
    find.m_strNames = name;
    int found = 0, hit = 0;
    CgPointLQ probe;
    auto search = [&] {
      const auto t0 = Clock::now();
      found = find.Search(&points);
      ours.ms.push_back(Ms(t0, Clock::now()));
    };
    auto lookUp = [&] {
      const auto t0 = Clock::now();
      hit = points.Table().RecFind(name);
      if (hit == 1) points.Table().RecRead(&probe);
      peer.ms.push_back(Ms(t0, Clock::now()));
    };
    // Each goes first in every other round: the second finds the record warm in the caches.
    if (i % 2) search(), lookUp();
    else lookUp(), search();
    if (found != 1 || hit != 1 || probe.getName() != name) ++wrong;
  }
  Report(what, ours, peer);
  if (wrong) std::printf("  (%ld rounds found another answer than one point of the name)\n", wrong);
  (void)grid;
}

void RunSize(long n) {
  const std::string dir = std::filesystem::temp_directory_path() / ("twfindbench" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  tw::SetDeviceRoot(dir);
  tw::CreateFolders(L"\\Job");
  WritePointsTable(dir + "/Job/Job.dbf", n);
  std::printf("\n== %ld points\n", n);

  CountingMap map;
  tw::jobdata::SetMapSeam(&map);
  NoNextId survey;
  tw::jobdata::SetSurveySeam(&survey);
  NameRanges ranges;
  calc_setAppHooks(&ranges);
  Code4 code;
  CSvPnts access;
  tw::jobdata::SetCurrentPointAccess(&access);
  tw::jobdata::SetAlphaNumericSetting(0);
  auto* points = new CgPointsLQ(nullptr);
  tw::jobdata::SetTheJobPoints(points);
  access.SetPoints(points);
  points->Table().SetCodebase(&code);
  if (points->OpenDatabase(L"\\Job\\Job.dbf") != 1 || points->LoadPoints() != 1) std::abort();
  {
    GridHost host;
    if (!host.CreateTop()) std::abort();
    CGridCtrl grid;
    if (!grid.Create(CRect(0, 0, 480, 560), &host, 1150)) std::abort();
    points->SetupBrowseGrid(&grid, 0);
    CFindDlg find(CFindDlg::kTemplateTall);
    find.SetTarget(CFindDlg::kTargetGrid, &grid, 0);
    std::mt19937 rng(11);
    // A full scan of 10^6 rows takes seconds: fewer rounds while it does.
    const int rounds = Short() ? 5 : 41;
    NameRounds("one name, grid in name order", *points, find, grid, n, rounds, rng);
    points->SortByColumn(&grid, 0, 2);
    // The first search after a sort makes the browse's table of rows by record.
    find.m_strNames = L"1";
    auto t0 = Clock::now();
    find.Search(points);
    std::printf("%-34s %9.4f ms\n", "first search after sorting by EAST", Ms(t0, Clock::now()));
    NameRounds("one name, grid sorted by EAST", *points, find, grid, n, rounds, rng);
    points->SortByColumn(&grid, 0, 0);
    Series range, list;
    for (int i = 0; i < (Short() ? 3 : 11); ++i) {
      const long from = 1 + static_cast<long>(rng() % static_cast<unsigned>(std::max(1L, n - 100)));
      find.m_strNames.Format(L"%ld-%ld", from, from + 99);
      t0 = Clock::now();
      const int found = find.Search(points);
      range.ms.push_back(Ms(t0, Clock::now()));
      if (found != std::min(100L, n - from + 1)) std::printf("  (range %ld: %d found)\n", from, found);
      CString names;
      for (int k = 0; k < 10; ++k) names += CString(std::to_wstring(1 + rng() % n).c_str()) + L",";
      find.m_strNames = names;
      t0 = Clock::now();
      find.Search(points);
      list.ms.push_back(Ms(t0, Clock::now()));
    }
    std::printf("%-34s %9.4f ms (%.4f-%.4f)\n", "a range of 100 names", range.Median(), range.Min(), range.Max());
    std::printf("%-34s %9.4f ms (%.4f-%.4f)\n", "a list of ten names", list.Median(), list.Min(), list.Max());
    grid.DestroyWindow();
    host.DestroyWindow();
  }
  // The collection stays (as the program's job points do to the end); its table is closed.
  access.SetPoints(nullptr);
  code.closeAll();
  tw::jobdata::SetMapSeam(nullptr);
  tw::jobdata::SetSurveySeam(nullptr);
  calc_setAppHooks(nullptr);
  tw::jobdata::SetCurrentPointAccess(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxWinInit();
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = Short() ? std::vector<long>{10000} : std::vector<long>{10000, 100000, 1000000};
  for (long n : sizes) RunSize(n);
  return 0;
}
