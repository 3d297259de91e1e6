// Press to stored: the bar's measure (t2bar::Core::OnMeasure, measuring and handing the
// observation to a recording store) beside T2::Measure alone, per family, against a simulator
// answering at once on a pseudo-terminal; and a scan's time per point (turn, measure, store)
// beside the bare turn and measure of the same directions.
#include <benchmark/benchmark.h>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Bar.h"
#include "app/totalstation/T2Tools.h"
#include "bench/BenchmarkMain.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace {

using tw::testing::LineInstrumentSimulator;
using Family = LineInstrumentSimulator::Family;

// Reports a station that is occupied, with its height set and its backsight observed, whenever it
// is asked; the other fields of s stay as the caller passed them.
class ReadyHost : public T2Host {
 public:
  bool CurrentStation(T2Station& s) override {
    s.occupiedSet = s.heightSet = s.backsightObserved = true;
    return true;
  }
};

// Stands in for both kinds of store, the bar's and the scan's, so one class serves PressToStored
// and ScanPoint.
class CountingStore : public T2BarHost, public t2tools::ScanHost {
 public:
  // The comma operator counts first and then answers true. Nothing is written, so the timings hold
  // the handing over of an observation but no cost of saving it.
  bool StoreObservation(const TSObservation&, int) override { return ++stored, true; }
  bool StoreSideShot(const TSObservation&) override { return ++stored, true; }
  long stored = 0;
};

struct Link {
  Link(Family family, uint32_t code) : sim(pty, family) {
    // The name has to be mapped before Connect, and its number has to match s.port below.
    pty.MapTo(L"COM7:");
    t2.SetHost(&host);
    t2.SelectModel(code);
    T2PortSettings s;
    s.port = 7;
    s.baud = 115200;
    t2.SetPortSettings(s);
    // A constructor has no result to return, so the outcome is kept here and each benchmark tests
    // it before its loop.
    ok = t2.Connect() == 1;
  }
  ~Link() { t2.Disconnect(); }
  // Declaration order matters: sim is built on pty, so pty must come first. Destruction runs the
  // other way, after the destructor's body has disconnected t2 while the terminal and simulator
  // still exist.
  tw::testing::PseudoTerminal pty;
  LineInstrumentSimulator sim;
  ReadyHost host;
  T2 t2;
  bool ok = false;
};

// Pairs the family the simulator plays with the model code T2 is given; both must change together.
// DenseRange(0, 2) on the two benchmarks that use the table covers its three rows.
const struct {
  Family family;
  uint32_t code;
} kFamilies[] = {{Family::Mzq, 0x40001}, {Family::GsiOnline, 0x10002}, {Family::NonRobotic, 0x20002}};

void MeasureAlone(benchmark::State& state) {
  Link link(kFamilies[state.range(0)].family, kFamilies[state.range(0)].code);
  if (!link.ok) return state.SkipWithError("no connection");
  for (auto _ : state) {
    TSObservation obs{};
    if (link.t2.Measure(obs, 1) != 1) state.SkipWithError("measure failed");
  }
}
// Real time is used because waiting for the simulator's answer takes little CPU time of this
// thread.
BENCHMARK(MeasureAlone)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The link and the bar are set up before the loop, so connecting is not part of the time per
// press.
void PressToStored(benchmark::State& state) {
  Link link(kFamilies[state.range(0)].family, kFamilies[state.range(0)].code);
  if (!link.ok) return state.SkipWithError("no connection");
  CountingStore store;
  t2bar::Core bar(link.t2, store);
  bar.SetMeasureMode(2);
  for (auto _ : state)
    if (bar.OnMeasure() != 1) state.SkipWithError("measure failed");
}
BENCHMARK(PressToStored)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// 3 x 3 points of the MZQ: per point.
void ScanPoint(benchmark::State& state) {
  Link link(Family::Mzq, 0x40001);
  if (!link.ok) return state.SkipWithError("no connection");
  CountingStore store;
  // 10 to 12 and 80 to 82 in steps of 1 give 3 x 3 = 9 directions. The 9 in SetItemsProcessed is
  // written by hand and must follow any change here.
  const t2tools::ScanWindow w{10, 12, 80, 82, 1};
  for (auto _ : state) t2tools::RunScan(link.t2, w, store);
  state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(ScanPoint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uses the same window and model as ScanPoint, so the difference between the two is what RunScan
// adds, including the calls to the store.
void BareTurnAndMeasure(benchmark::State& state) {
  Link link(Family::Mzq, 0x40001);
  if (!link.ok) return state.SkipWithError("no connection");
  const t2tools::ScanWindow w{10, 12, 80, 82, 1};
  for (auto _ : state) {
    t2tools::ForEachScanDirection(w, [&](double h, double v) {
      TSObservation obs{};
      link.t2.TurnTo(h, v, 0);
      link.t2.Measure(obs, 1);
      return true;
    });
  }
  state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BareTurnAndMeasure)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TW_BENCHMARK_MAIN();
