// Run: bench_roads [steps] (default 200).
//   preview  the template editor at a station with 50 zones a side, each with 20 width and 20
//            slope transitions, by station: one slider step (the preview redrawn and the zone
//            grid refreshed in place) beside GradeSurfaceLQ::DrawTemplateAt alone
//   volume   the volume dialog's computation (engine keys, report formatting) on two surfaces of
//            about 50,000 triangles each beside the bare kvVolSurface call
//   tree     the surface manager's tree built from scratch with 200 surfaces
//   rebuild  RebuildSurfaces(1) with the job's 100,000 points as the point-database surface
//            shown, beside the same points handed to the engine and triangulated bare
//            (kvAddList* and kvTinNew)
// The short mode (TW_BENCH_SHORT=1): 10 steps, grids of 40 by 40 nodes, 5,000 points, one round.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include <random>
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/SurfaceMgrDlg.h"
#include "app/roads/SurfaceVolumeDlg.h"
#include "app/roads/TemplateTool.h"
#include "app/shell/LindquayApp.h"
#include "bench/BenchShort.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "surface/api/kv.h"
#include "testing/FrameworkSession.h"
#include "tools/model/SegmentKit.h"
#include "tools/model/Zones.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Hands out segment keys by counting, the first being 2, and opens nothing behind them. The
// template drawing can so be timed without a real view; other calls fall through to the base
// class.
class Keys : public tw::model::SegmentKit {
 public:
  long KOpenSegment(const wchar_t*) override { return ++next; }
  long next = 1;
};

// An empty list gives 0; an even count gives the upper of the two middle values.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Makes a surface of n by n points, 2 apart, and hands them to the engine directly. Such a grid
// has 2 * (n - 1) * (n - 1) triangles: 49,928 for n = 159. The last term of the height adds a
// ripple of 0 to 0.10, for instance 0.09 at i = 1, j = 1 (20 % 11 = 9), so the points do not lie
// in one plane.
SurfaceLQ* Grid(SurfacesLQ* group, const wchar_t* name, int n, double z0, double slope) {
  auto* s = new SurfaceLQ(group);
  s->setName(name);
  s->setSourceType(SurfaceLQ::kFromFile);
  group->surfaces().SetAt(name, s);
  s->AddUserSurface();
  kvAddListStart(s->getNameChar());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) kvAddListPnt(i * 2.0, j * 2.0, z0 + slope * i + 0.01 * ((i * 7 + j * 13) % 11));
  kvAddListEnd();
  // The points came straight from the loop above and not from a file, so the surface has to be
  // marked as loaded by hand.
  s->setSurfaceLoaded(true);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // The floor of 10 also covers a non-numeric argument, and keeps the sample lists below from
  // being empty.
  const int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : tw::bench::Pick(200, 10);
  // A device folder of the run's own: a job left by an earlier run would change what is measured.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tw-roads-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  // The kit is registered by address, so it is static and outlives all the calls that ask it for
  // keys.
  static Keys keys;
  tw::model::SetSegmentKit(&keys);
  LXDocLQ& doc = theLXDoc();
  doc.Init(0);
  doc.EnsureUnits();

  // ---- preview ----
  auto* group = new Alignments(&doc.alignments());
  group->setName(L"Bench");
  doc.alignments().SetAt(L"Bench", group);
  auto* road = new AlignmentLQ(nullptr);
  road->AttachNew(group, L"Road");
  PNT a, b;
  crds_initPnt(&a);
  crds_initPnt(&b);
  // The road is one line due north, 2000 long, so stations 0 to 2000 cover it from end to end.
  a.E = 0, a.N = 0, b.E = 0, b.N = 2000;
  road->coordGeoms().First()->AddLine(&a, &b);
  road->setStaStart(0.0);
  road->setLength(2000.0);
  auto* model = new GradeModelLQ(&doc.gradeModels());
  doc.gradeModels().AddTail(model);
  auto* tmpl = new GradeSurfaceLQ(model);
  tmpl->setName(L"T");
  tmpl->setAlignmentRef(L"Road");
  model->surfaces().SetAt(L"T", tmpl);
  // Both sides get the same 50 zones. Each zone spans the full road, so all 100 are in play at any
  // station the loop visits.
  for (int side : {2, 1}) {
    auto* zones = new ZonesLQ(tmpl);
    zones->setSide(side);
    tmpl->zones().AddTail(zones);
    for (int k = 0; k < 50; ++k) {
      auto* z = new Zone(zones);
      z->setName(L"Z");
      z->setPriority(1000 * (k + 1));
      z->setStaStart(0.0);
      z->setStaEnd(2000.0);
      z->setStartWidth(1.0);
      z->setEndWidth(1.0);
      z->setStartVertType(1);
      z->setEndVertType(1);
      z->setStartVertValue(-2.0);
      z->setEndVertValue(-2.0);
      // The 20 transitions of 100 each fill the 2000 of the road without a gap, and each one ends
      // at the value where the next begins: t = 3 runs from 1.03 to 1.04 in width and from -2.3 to
      // -2.4 in slope, and t = 4 takes over at 1.04 and -2.4.
      for (int t = 0; t < 20; ++t) {
        auto* w = new ZoneWidth(z);
        w->setStaStart(t * 100.0);
        w->setStaEnd(t * 100.0 + 100.0);
        w->setStartWidth(1.0 + 0.01 * t);
        w->setEndWidth(1.0 + 0.01 * (t + 1));
        z->zonewidth().AddTail(w);
        auto* s = new ZoneSlope(z);
        s->setStaStart(t * 100.0);
        s->setStaEnd(t * 100.0 + 100.0);
        s->setStartVertType(1);
        s->setEndVertType(1);
        s->setStartVertValue(-2.0 - 0.1 * t);
        s->setEndVertValue(-2.0 - 0.1 * (t + 1));
        z->zoneslope().AddTail(s);
      }
      zones->zone().AddTail(z);
    }
  }
  // The tool is brought into its working state before the clock starts: template open, preview
  // shown, by-station mode on and a row clicked. Each timed step then pays only for the change of
  // station.
  CTemplateTool tool;
  tool.ShowModeless(1);
  tool.OpenTemplate(tmpl, nullptr);
  tool.ShowPreview(1);
  tool.SetByStation(1);
  tool.OnRowClick(10, 0);
  std::vector<double> step, floor;
  for (int i = 0; i < steps; ++i) {
    // Stations stay inside the road and differ at each step: with 200 steps they run from 5 to
    // 1985.05 in strides of 9.95.
    const double station = 5.0 + (i * 1990.0) / steps;
    auto t0 = Clock::now();
    tool.SetStation(station);  // preview redrawn, grid refreshed in place
    auto t1 = Clock::now();
    // The floor draws the same template at the same station, right after the tool has done so.
    tmpl->DrawTemplateAt(station, 1.0, 1);
    auto t2 = Clock::now();
    step.push_back(Ms(t0, t1));
    floor.push_back(Ms(t1, t2));
  }
  std::printf("preview  step median %.3f ms (max %.3f)   DrawTemplateAt alone %.3f ms   target < 16 ms\n", Median(step),
              *std::max_element(step.begin(), step.end()), Median(floor));

  // ---- volume ----
  auto* surfaces = new SurfacesLQ(&doc.surfaces());
  surfaces->setName(L"Bench");
  doc.surfaces().SetAt(L"Bench", surfaces);
  const int side = tw::bench::Pick(159, 40);
  // Top lies above Bottom at all nodes. The ripple is the same in both and cancels out, which
  // leaves a gap of 2 + 0.002 * i, from 2 up to 2.316 at i = 158.
  SurfaceLQ* top = Grid(surfaces, L"Top", side, 12.0, 0.001);
  SurfaceLQ* bottom = Grid(surfaces, L"Bottom", side, 10.0, -0.001);
  CSurfaceVolumeDlg& dlg = *tw::roads::VolumeDialog();
  dlg.ShowModeless(1);
  // The current surface is set before Refresh, so the dialog has it at hand when it fills itself.
  tw::roads::SetCurrentSurface(top);
  dlg.Refresh();
  // Checking a radio button from code raises no click, so UpdateControls has to follow to bring
  // the dialog in line with the choice.
  dlg.CheckRadioButton(CSurfaceVolumeDlg::kTwoSurfaces, CSurfaceVolumeDlg::kToElevation,
                       CSurfaceVolumeDlg::kTwoSurfaces);
  dlg.UpdateControls();
  std::vector<double> dialog, bare;
  for (int i = 0, rounds = tw::bench::Pick(5, 1); i < rounds; ++i) {
    VolumeResult r;
    CString report;
    auto t0 = Clock::now();
    dlg.Compute(&report, &r);
    auto t1 = Clock::now();
    double v[5];
    // The bare call gets the same pair of surfaces and writes its five results to v, which nobody
    // reads; only its time matters.
    kvVolSurface(top->getNameChar(), bottom->getNameChar(), 0.0, &v[0], &v[1], &v[2], &v[3], &v[4]);
    auto t2 = Clock::now();
    dialog.push_back(Ms(t0, t1));
    bare.push_back(Ms(t1, t2));
  }
  std::printf("volume   dialog %.1f ms   bare kvVolSurface %.1f ms   ratio %.3f   target <= 1.05\n", Median(dialog),
              Median(bare), Median(dialog) / Median(bare));

  // ---- tree ----
  for (int i = 0; i < 198; ++i) {
    // Top and Bottom are already in the group, so 198 more make 200. These are entries with a name
    // and a source type only; no points are handed to the engine for them.
    CString name;
    name.Format(L"S%d", i);
    auto* s = new SurfaceLQ(surfaces);
    s->setName(name);
    s->setSourceType(SurfaceLQ::kFromFile);
    surfaces->surfaces().SetAt(name, s);
  }
  CSurfaceMgrDlg& mgr = *tw::roads::SurfaceManager();
  mgr.ShowModeless(1);
  std::vector<double> tree;
  for (int i = 0; i < 10; ++i) {
    auto t0 = Clock::now();
    mgr.FillTree(0);
    tree.push_back(Ms(t0, Clock::now()));
  }
  std::printf("tree     200 surfaces from scratch %.2f ms\n", Median(tree));

  // ---- rebuild ----
  tw::CreateFolders(L"\\Job");
  // The code base and the point access are registered by address, so they are static. Access,
  // points and code base are all joined up before the table is opened.
  static Code4 code;
  static CSvPnts access;
  tw::jobdata::SetCurrentPointAccess(&access);
  auto* points = new CgPointsLQ(nullptr);
  points->setName(L"Job");
  tw::jobdata::SetTheJobPoints(points);
  access.SetPoints(points);
  access.SetJobFolder(L"\\Job\\");
  points->Table().SetCodebase(&code);
  // If the table does not open, the whole rebuild case is left out and prints nothing; the earlier
  // results still stand.
  if (points->OpenDatabase(L"\\Job\\Job.dbf") == 1) {
    points->LoadPoints();
    doc.m_jobPoints = points;
    // Automatic flushing is off while the points are stored, which keeps the setup from writing to
    // disk at each one. It is turned on again before the first rebuild.
    points->SetAutoFlush(0);
    // The fixed seed gives the same points on each run, so results can be compared between runs.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(0.0, 2000.0), height(90.0, 110.0);
    std::vector<PNT> stored;
    const long count = tw::bench::Pick(100000L, 5000L);
    for (long i = 0; i < count; ++i) {
      PNT p;
      crds_initPnt(&p);
      p.E = coord(rng), p.N = coord(rng), p.Z = height(rng);
      CString name;
      name.Format(L"%ld", i + 1);
      crds_copyText(p.name, name.GetString(), 33);
      access.StorePoint(&p, 1, 0, 0, 0, 0, 0, 0, 0);
      // A copy of each point is kept in memory, so the bare run below triangulates the same
      // coordinates without reading the table.
      stored.push_back(p);
    }
    points->SetAutoFlush(1);
    // Only the point-database surface is shown.
    tw::roads::ForEachJobSurface([](SurfaceLQ& s) { s.setLoadFlag(static_cast<int>(s.loadAny() & ~0x3200u)); });
    // This first rebuild is not timed. It comes before the lookup of the point surface, which may
    // still yield null and is tested for that.
    mgr.RebuildSurfaces(0);
    if (SurfaceLQ* pdb = thePointSurface()) pdb->setFacesVisible();
    std::vector<double> managed, floor2;
    for (int i = 0, rounds = tw::bench::Pick(3, 1); i < rounds; ++i) {
      auto t0 = Clock::now();
      mgr.RebuildSurfaces(1);
      auto t1 = Clock::now();
      kvAddListStart("BenchBare");
      for (const PNT& p : stored) kvAddListPnt(p.E, p.N, p.Z);
      kvAddListEnd();
      kvTinNew("BenchBare");
      auto t2 = Clock::now();
      // The bare surface is cleared after t2, so its removal is not timed and the next round
      // starts with an empty one under the same name.
      kvClearSurface("BenchBare");
      managed.push_back(Ms(t0, t1));
      floor2.push_back(Ms(t1, t2));
    }
    double x0, y0, z0, x1, y1, z1;
    // The zeros are what gets printed if there is no point surface to ask for its statistics.
    int vertices = 0, breaklines = 0, triangles = 0, memory = 0;
    float stats[6];
    char desc[256];
    if (SurfaceLQ* pdb = thePointSurface())
      kvGetStats(pdb->getNameChar(), &x0, &y0, &z0, &x1, &y1, &z1, &vertices, &breaklines, &triangles, stats, desc, 256,
                 &memory);
    std::printf("rebuild  the point-database surface holds %d vertices, %d triangles\n", vertices, triangles);
    std::printf("rebuild  %ld points: manager %.0f ms   bare list + kvTinNew %.0f ms   ratio %.2f   target <= 1.1\n",
                count, Median(managed), Median(floor2), Median(managed) / Median(floor2));
  }
  std::fflush(stdout);
  // The error code overload does not throw, so a folder that cannot be removed does not spoil a
  // finished run.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  std::_Exit(0);
}
