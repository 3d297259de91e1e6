// Opening the traverse definition (the whole raw file replayed, both nearest-point scans) and
// one compass adjustment (adjusted-point records and the whole file recomputed), beside the
// raw file's bare replay and recompute passes over the same file, on generated raw files of
// 10^4 and 10^5 records (setups, side shots, a 30-leg traverse) in a job of 10^5 points; and
// the nearest-point search alone over the 10^5 points. bench_measure_traverse [records...].

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/jobdata/CgPointsLQ.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/MeasureProgram.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/TravCloseDlg.h"
#include "app/measure/TravDefineDlg.h"
#include "app/measure/demo/DemoPoints.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "bench/BenchShort.h"
#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The job: a real job of the application in a temporary folder.
using Job = DemoPoints;

// The raw file's answers; traverse hooks only when asked (the bare passes run without them).
struct Host : tw::rawdata::RawHost {
  Host(SurveyManager& m, Job& j) : m_(m), j_(j) {}
  TSC_STAT* State() override { return m_.GetState(); }
  bool GetPoint(const CString& name, PNT& out) override {
    CgPoint* p = j_.Lookup(name);
    if (!p) return false;
    j_.GetPnt(p, &out);
    return true;
  }
  bool StorePoint(const PNT& pnt) override {
    PNT c = pnt;
    return points::StorePoint(&c, 1, 1, 0, 0, 0, 0, 0, 1) == 1;
  }
  double InstrumentHeight() override { return 1.5; }
  void ResetTraverseState() override {
    if (traverse) m_.GetTravDefineDlg()->ResetTraverseState();
  }
  void StartTraverseAt(const PNT& occ, const PNT* bs) override {
    if (traverse) m_.GetTravDefineDlg()->StartFromSetup(occ, bs);
  }
  void AddTraverseStation(const PNT& s, int kind) override {
    if (traverse) m_.GetTravDefineDlg()->AddStation(s, nullptr, kind);
  }
  bool traverse = true;
  SurveyManager& m_;
  Job& j_;
};

PNT Pnt(const CString& name, double n, double e) {
  PNT p;
  crds_initPnt(&p);
  std::wcsncpy(p.name, name.GetString(), 32);
  p.N = n, p.E = e, p.Z = 100.0;
  return p;
}

void Run(CLindquayApp& app, int records, const std::filesystem::path& folder) {
  SurveyManager manager;
  Job job;
  if (!job.Open(app)) {
    std::printf("the job cannot be opened\n");
    return;
  }
  job.Access().GetPoints()->SetAutoFlush(0);
  Host host(manager, job);
  CTDSRaw raw(&host);
  TDSRawSeam seam([&raw] { return &raw; });
  SetRawFileSeam(&seam);
  // 10^5 job points on a grid away from the traverse (2,000 in the short mode).
  const int jobPoints = tw::bench::Pick(100000, 2000);
  for (int i = 0; i < jobPoints; ++i) {
    CString n;
    n.Format(L"J%d", i);
    job.Add(n, 10000.0 + (i / 316) * 7.0, 20000.0 + (i % 316) * 7.0, 50.0);
  }
  const std::filesystem::path file = folder / ("bench" + std::to_string(records) + ".rw5");
  std::filesystem::remove(file);
  raw.SetFilePath(CString(file.wstring().c_str()));
  // A 30-leg traverse east along N 5000, 150 m legs; side shots spread over its 31 setups.
  const int legs = 30, setups = legs + 1;
  const int shotsPerSetup = std::max(0, (records - setups * 5) / setups);
  std::vector<PNT> stations;
  for (int i = 0; i <= legs; ++i) {
    CString n;
    n.Format(L"T%d", i);
    stations.push_back(Pnt(n, 5000.0 + (i % 2) * 20.0, 1000.0 + i * 150.0));
  }
  const PNT start = Pnt(L"BS0", 5000.0, 850.0);
  job.Add(start.name, start.N, start.E, start.Z);
  job.Add(stations[0].name, stations[0].N, stations[0].E, stations[0].Z);
  job.Add(L"K30", stations[legs].N + 0.05, stations[legs].E - 0.04, 100.0);
  int shot = 0;
  for (int s = 0; s < setups; ++s) {
    const PNT& occ = stations[s];
    const PNT& bs = s == 0 ? start : stations[s - 1];
    const double bsAz = azm(&occ, &bs);
    raw.WriteLineOfSight(1.5, 1.5, 1);
    raw.WriteOccupyBacksight(occ, &bs, bsAz, TSObservation{0.0, 90.0, dist(&occ, &bs), 1.5}, 0);
    for (int k = 0; k < shotsPerSetup; ++k) {
      CString n;
      n.Format(L"S%d", shot++);
      const double hz = std::fmod(k * 7.3, 360.0);
      raw.WriteSideShot(occ, Pnt(n, 0, 0), TSObservation{hz, 89.0, 10.0 + (k % 50), 1.5});
    }
    if (s < legs) {
      const PNT& fs = stations[s + 1];
      // A small error per leg so the traverse does not close exactly.
      const double hz = normang(azm(&occ, &fs) - bsAz + 0.0005);
      raw.WriteTraverse(occ, fs, TSObservation{hz, 90.0, dist(&occ, &fs) + 0.002, 1.5}, 1);
    }
  }
  const int lines = [&] {
    raw.ProcessFile(CTDSRaw::kViewer, CString(), 0);
    return static_cast<int>(raw.ViewerLines().size());
  }();
  // The points the file makes are stored once, as a job that has been measured holds them.
  raw.ProcessFile(CTDSRaw::kRecompute, CString(), 0);

  host.traverse = false;
  auto t0 = Clock::now();
  raw.ProcessFile(CTDSRaw::kReplay, CString(), 0);
  auto t1 = Clock::now();
  raw.ProcessFile(CTDSRaw::kRecompute, CString(), 0);
  auto t2 = Clock::now();
  host.traverse = true;
  CTravDefineDlg& def = *manager.GetTravDefineDlg();
  def.Prepare();
  def.SetClosingMethod(1);
  auto t3 = Clock::now();
  manager.GetState()->TravClosingPoint = Pnt(L"K30", stations[legs].N + 0.05, stations[legs].E - 0.04);
  def.UpdateClosing();
  CTravCloseDlg close(def);
  close.Start();
  auto t4 = Clock::now();
  const int adjusted = close.CompassAdjust(0);
  auto t5 = Clock::now();
  std::printf(
      "%7d lines (%d legs, %zu stations): replay %.1f ms, open definition %.1f ms (%.2fx);"
      " recompute %.1f ms, compass adjustment %.1f ms (%.2fx)%s\n",
      lines, manager.GetState()->TravLegCount, def.GetStations().size(), Ms(t0, t1), Ms(t2, t3),
      Ms(t2, t3) / Ms(t0, t1), Ms(t1, t2), Ms(t4, t5), Ms(t4, t5) / Ms(t1, t2), adjusted ? "" : " (not adjusted)");
  // The nearest-point search alone.
  PNT r;
  const PNT probe = Pnt(L"probe", 10500.0, 20500.0);
  auto n0 = Clock::now();
  const int reps = 20;
  for (int i = 0; i < reps; ++i) CTravDefineDlg::FindNearestPoint(&r, &probe, 3.0);
  auto n1 = Clock::now();
  std::printf("        nearest point over %zu job points: %.2f ms\n", static_cast<size_t>(points::PointCount()),
              Ms(n0, n1) / reps);
  SetRawFileSeam(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_measure_traverse";
  std::filesystem::create_directories(folder);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = tw::bench::Pick<std::vector<int>>({10000, 100000}, {1000});
  // The application the job lives in.
  AfxWinInit();
  if (!tw::res::CurrentModule()) AfxSetResourceHandle(tw::res::LoadDefaultModule());
  auto* app = new CLindquayApp;
  for (int n : sizes) Run(*app, n, folder);
  std::filesystem::remove_all(folder);
  return 0;
}
