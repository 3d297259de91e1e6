// Run: bench_figures [figures nodesPerFigure addNodes] (default 10000 10 10000).
//   open     OpenFigureDB on a job of `figures` figures of `nodesPerFigure` nodes whose points
//            are in the job's points table (best of 3), next to a plain sequential read of
//            every field of every row of the same table with the table engine
//   add      one figure built with AddPoint one node at a time, each add written and flushed;
//            the time of the 10th, 1,000th and 10,000th add (median of the 9 adds around it)
//   draw     DrawAll of every figure into the graphics kit's database (lines, arcs, spline
//            spans through the map model), best of 3

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/NDCModel.h"
#include "app/rawdata/FigureMap.h"
#include "app/rawdata/Figures.h"
#include "bench/BenchShort.h"
#include "platform/framework/Afx.h"
#include "platform/graphics/db/HC.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "tools/base/CgPointDB.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/FigureDB.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Points 1..n on a grid; figure f holds points f*k+1 .. f*k+k.
void WritePoints(const std::string& path, long n) {
  Code4 code;
  Data4 data;
  if (data.create(code, path.c_str(), CCgPointDB::CreateFields(), CCgPointDB::CreateTags()) != 0) std::abort();
  Field4 name(data, "NAME"), north(data, "NORTH"), east(data, "EAST"), elev(data, "ELEVATION"), code4(data, "CODE");
  for (long i = 1; i <= n; ++i) {
    data.appendStart();
    data.blank();
    std::string s = std::to_string(i);
    name.assign((std::string(32 - s.size(), ' ') + s).c_str());
    north.assignDouble(5000000.0 + (i / 1000) * 2.0);
    east.assignDouble(400000.0 + (i % 1000) * 2.0 + ((i % 3) ? 0.5 : 0.0));
    elev.assignDouble(100.0 + (i % 97) * 0.25);
    code4.assign("EP");
    if (data.append() != 0) std::abort();
  }
  if (data.flush() != 0 || data.close() != 0) std::abort();
}

// The figures table with a mix of straight, arc and spline nodes.
void WriteFigures(const std::string& path, Code4& code, long figures, long perFigure) {
  FigureDB db(&code);
  if (!db.DBCreate(CString(std::wstring(path.begin(), path.end()).c_str()))) std::abort();
  figure_rec fig;
  segment_pnt node;
  node.owner = &fig;
  long point = 0;
  for (long f = 1; f <= figures; ++f) {
    fig.figNum = static_cast<short>(f);
    for (long k = 1; k <= perFigure; ++k) {
      ++point;
      node.nodeNum = static_cast<short>(k);
      node.type = static_cast<short>(k == 1 ? 0 : (k % 5 == 2 ? 3 : (f % 2 ? 0 : 6)));
      std::swprintf(node.pnt.name, 33, L"%ld", point);
      if (!db.AddSegment(&node)) std::abort();
    }
  }
  if (!db.DBFlush()) std::abort();
  db.DBClose();
}

double PlainRead(const std::string& path, long& checksum) {
  const auto t0 = Clock::now();
  Code4 code;
  Data4 data;
  if (data.open(code, path.c_str()) != 0) return -1;
  const int n = data.numFields();
  std::vector<Field4> fields;
  for (int i = 0; i < n; ++i) fields.emplace_back(data, i + 1);
  for (int rc = data.top(); rc == 0 && !data.eof(); rc = data.skip(1))
    for (Field4& f : fields) checksum += static_cast<unsigned char>(std::string(f.ptr(), f.len()).back());
  data.close();
  return Ms(t0, Clock::now());
}

// Draws into the graphics kit's database through the program's figure drawing on the map
// model, counting the items.
class KitSeam : public tw::rawdata::MapFigureSeam {
 public:
  explicit KitSeam(NDCModel& model) { SetModel(&model); }
  long InsertLine(long seg, const PNT& a, const PNT& b) override {
    ++items;
    return MapFigureSeam::InsertLine(seg, a, b);
  }
  long InsertArc(long seg, const PNT& s, const PNT& c, const PNT& e, int longArc) override {
    ++items;
    return MapFigureSeam::InsertArc(seg, s, c, e, longArc);
  }
  long InsertArcPnt(long seg, const PNT& s, const PNT& m, const PNT& e) override {
    ++items;
    return MapFigureSeam::InsertArcPnt(seg, s, m, e);
  }
  long InsertSpline(long seg, const PNT* before, const PNT& s, const PNT& e, const PNT* after) override {
    ++items;
    return MapFigureSeam::InsertSpline(seg, before, s, e, after);
  }
  long items = 0;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxWinInit();
  const long figures = argc > 1 ? std::atol(argv[1]) : tw::bench::Pick(10000L, 500L);
  const long perFigure = argc > 2 ? std::atol(argv[2]) : 10;
  const long addNodes = argc > 3 ? std::atol(argv[3]) : tw::bench::Pick(10000L, 500L);
  const std::string dir = std::filesystem::temp_directory_path() / ("twfigbench" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  tw::SetDeviceRoot(dir);
  tw::CreateFolders(L"\\Job");
  const long nodes = figures * perFigure;
  WritePoints(dir + "/Job/Job.dbf", nodes + addNodes);
  Code4 code;
  WriteFigures(dir + "/Job/Job_figures.dbf", code, figures, perFigure);
  code.closeAll();
  std::printf("== %ld figures, %ld nodes (%.1f MB figures table)\n", figures, nodes,
              std::filesystem::file_size(dir + "/Job/Job_figures.dbf") / 1e6);

  CSvPnts access;
  tw::jobdata::SetCurrentPointAccess(&access);
  auto* points = new CgPointsLQ(nullptr);
  tw::jobdata::SetTheJobPoints(points);
  access.SetPoints(points);
  points->Table().SetCodebase(&code);
  if (points->OpenDatabase(L"\\Job\\Job.dbf") != 1 || points->LoadPoints() != 1) std::abort();
  FEATURE_CONTROL* def = new FEATURE_CONTROL();
  fcf_insertFeat(nullptr, def);

  CFigures figs;
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    figs.SetCodebase(&code);
    const auto t0 = Clock::now();
    if (figs.OpenFigureDB(&access, L"\\Job\\Job_figures.dbf") != 1) std::abort();
    best = std::min(best, Ms(t0, Clock::now()));
    if (run < 2) figs.FreeAll();
  }
  long checksum = 0;
  double plain = 1e30;
  for (int run = 0; run < 3; ++run) plain = std::min(plain, PlainRead(dir + "/Job/Job_figures.dbf", checksum));
  std::printf("open      %10.1f ms  (%d figures; plain read of the table %.1f ms, ratio %.2f)\n", best,
              figs.GetFigureCount(), plain, best / plain);
  if (figs.MissingPoints() || figs.SkippedRows())
    std::printf("  (missing %d, skipped %d)\n", figs.MissingPoints(), figs.SkippedRows());

  // Drawing into the kit.
  NDCModel model;
  KitSeam kit(model);
  tw::rawdata::SetFigureSeam(&kit);
  double draw = 1e30;
  for (int run = 0; run < 3; ++run) {
    kit.items = 0;
    const auto t0 = Clock::now();
    figs.DrawAll();
    draw = std::min(draw, Ms(t0, Clock::now()));
  }
  std::printf("draw all  %10.1f ms  (%ld items into the kit's database)\n", draw, kit.items);
  tw::rawdata::SetFigureSeam(nullptr);

  // One figure node by node.
  std::vector<double> each;
  each.reserve(static_cast<std::size_t>(addNodes));
  figure_rec* fig = nullptr;
  for (long i = 0; i < addNodes; ++i) {
    PNT p;
    crds_initPnt(&p);
    const long id = nodes + 1 + i;
    std::swprintf(p.name, 33, L"%ld", id);
    p.E = 400000.0 + (id % 1000) * 2.0;
    p.N = 5000000.0 + (id / 1000) * 2.0;
    p.Z = 100;
    const auto t0 = Clock::now();
    figure_rec* got = figs.AddPoint(&p, 2332, nullptr, fig, 0, 0);
    each.push_back(Ms(t0, Clock::now()));
    if (!fig) fig = got;
  }
  auto around = [&](long k) {
    const long lo = std::max(0L, k - 5), hi = std::min(static_cast<long>(each.size()), k + 4);
    std::vector<double> w(each.begin() + lo, each.begin() + hi);
    std::nth_element(w.begin(), w.begin() + w.size() / 2, w.end());
    return w[w.size() / 2];
  };
  for (long k : {10L, 1000L, 10000L})
    if (k <= addNodes) std::printf("add #%-6ld %9.3f ms (median of the adds around it)\n", k, around(k - 1));
  std::printf("nodes in the figure: %d\n", CFigures::CountNodes(fig));
  figs.FreeAll();
  std::filesystem::remove_all(dir);
  return 0;
}
