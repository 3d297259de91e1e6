// Run: bench_jobmodel [points] (default 100000). The job model at field sizes:
//   export     LXDocLQ::Save of the job's points, 500 figures and an alignment, beside a bare
//              expat parse of the written file (the yardstick of the LandXML import)
//   staoff     10,000 getStationOffset calls on a 500-element alignment (lines and arcs) and on
//              a chain of 2,000 point names
//   ribbons    ZonesLQ::Draw of 10 zones along a 20 km alignment (about 40,000 quadrilaterals)
//   surface    the point-database surface rebuilt with force for 20,000 points and for all
//              points; 1,000 points deleted as one batch (one rebuild after the batch)
// Peak memory is the process's maximum resident size at the end.

#include <expat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/jobdata/ZonesLQ.h"
#include "bench/BenchShort.h"
#include "bench/JobPoints.h"
#include "testing/JobPoints.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "surface/api/kv.h"
#include "tools/calc/Crds.h"
#include "tools/model/FStream.h"
#include "tools/model/SegmentKit.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// On Linux ru_maxrss is in kilobytes and is a high-water mark that never falls, so the value main
// prints at the end covers the set-up and every section, not just the last one.
long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Gives each opened segment a fresh key without a graphics library behind it. The count is raised
// before it is returned, so the first key is 2.
class Keys : public tw::model::SegmentKit {
 public:
  long KOpenSegment(const wchar_t*) override { return ++next; }
  long next = 1;
};

// Stands in for the drawing side and only counts, so the ribbon timing leaves out the cost of real
// drawing. Sub-segment keys start at 101, and InsertPolygon returns the running count, so neither
// call returns zero.
class CountingDraw : public tw::jobdata::ModelDrawSeam {
 public:
  long OpenSubSegment(const char*) override { return ++key; }
  long InsertPolygon(int, const double*) override { return ++polygons; }
  long key = 100;
  long polygons = 0;
};

class Figures : public tw::jobdata::ModelPeersSeam {
 public:
  // Writes 500 chains of 40 point names as ready-made XML text. The names run on from chain to
  // chain: F0 holds 1 to 40, F3 holds 121 to 160, and F499 ends at 20000. The space after each
  // number separates the names.
  void WriteFigures(FStream& stream) override {
    for (int f = 0; f < 500; ++f) {
      CString chain;
      chain.Format(L"<Chain name=\"F%d\" code=\"FENCE\">", f);
      for (int k = 0; k < 40; ++k) {
        CString name;
        name.Format(L"%d ", 1 + (f * 40 + k) % 100000);
        chain += name;
      }
      chain += L"</Chain>";
      stream.write(chain);
    }
  }
  // Must stay equal to the loop bound in WriteFigures.
  int FigureCount() override { return 500; }
};

class Folders : public tw::jobdata::DocumentFileSeam {
 public:
  CString JobFolder() override { return L"\\Job\\"; }
  CString DataFolder() override { return L"\\Data\\"; }
};

// Returns the parse time in ms. Opening the file and creating the parser happen before the clock
// starts, but the block reads are timed with the parsing. After a parse error the message is
// printed and the time up to that point is still returned.
double ExpatParse(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  // The files declare windows-1252; their text here is ASCII, which Latin-1 reads the same.
  XML_Parser parser = XML_ParserCreate("ISO-8859-1");
  long elements = 0;
  XML_SetUserData(parser, &elements);
  // Expat takes plain C function pointers, so the lambdas capture nothing and the counter reaches
  // the start handler through the user data.
  XML_SetElementHandler(
      parser, [](void* d, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(d); },
      [](void*, const XML_Char*) {});
  const auto t0 = Clock::now();
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = in.gcount();
    if (XML_Parse(parser, buffer.data(), static_cast<int>(got), got == 0) == XML_STATUS_ERROR) {
      std::printf("expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
      break;
    }
    if (got == 0) break;
  }
  // A short last block sets the stream's end state and leaves the loop after being passed as not
  // final. This empty final call tells expat that the document is complete; its result is not
  // checked.
  XML_Parse(parser, nullptr, 0, 1);
  const double ms = Ms(t0, Clock::now());
  XML_ParserFree(parser);
  return ms;
}

// Takes easting first, then northing. The point is initialised before the coordinates are set, so
// the remaining fields hold defined values, and leaving out z marks the height as null.
PNT P(double e, double n, double z = kNullValue) {
  PNT p;
  crds_initPnt(&p);
  p.E = e;
  p.N = n;
  p.Z = z;
  return p;
}

// Adds a group holding one alignment to the shared document, both under the same name, with
// stations starting at 0. The length is not set here: callers add their elements first and then
// call setLength with GeometryLength.
AlignmentLQ* NewAlignment(const wchar_t* name) {
  LXDocLQ& doc = theLXDoc();
  auto* group = new Alignments(&doc.alignments());
  group->setName(name);
  doc.alignments().SetAt(name, group);
  auto* a = new AlignmentLQ(nullptr);
  a->AttachNew(group, name);
  a->setStaStart(0.0);
  return a;
}

}  // namespace

// The sections share one document, one job and one random generator, so their order matters: the
// export runs while Road is the only alignment added, and the deletions come last because they
// shrink the job. The seam objects are locals of main and stay installed until it returns.
int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : tw::bench::Pick(100000L, 2000L);
  const tw::bench::BenchDevice device("twmodelbench");
  const std::string& dir = device.Dir();
  Keys keys;
  tw::model::SetSegmentKit(&keys);
  CountingDraw draw;
  tw::jobdata::SetModelDrawSeam(&draw);
  Figures figures;
  tw::jobdata::SetModelPeersSeam(&figures);
  Folders folders;
  tw::jobdata::SetDocumentFileSeam(&folders);

  Code4 code;
  CSvPnts access;
  tw::bench::UsePointAccess(access);
  if (tw::testing::OpenJobPoints(access, code) != 1) return 1;
  CgPointsLQ* points = access.GetPoints();
  points->LoadPoints();
  LXDocLQ& doc = theLXDoc();
  doc.Init(0);
  doc.m_jobPoints = points;
  points->SetAutoFlush(0);
  // The fixed seed repeats the same points from run to run. The station probes later draw from the
  // same generator, so they also depend on n.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(0.0, 2000.0), height(90.0, 110.0);
  const auto s0 = Clock::now();
  for (long i = 0; i < n; ++i) {
    PNT p = P(coord(rng), coord(rng), height(rng));
    CString name;
    // Points are named 1 to n; the deletion batch at the end finds its points by these names.
    name.Format(L"%ld", i + 1);
    crds_copyText(p.name, name.GetString(), 33);
    crds_copyText(p.code, L"SPOT", 66);
    access.StorePoint(&p, 1, 0, 0, 0, 0, 0, 0, 0);
  }
  points->SetAutoFlush(1);
  std::printf("setup: %ld points stored in %.0f ms\n", n, Ms(s0, Clock::now()));

  // An alignment for the export.
  AlignmentLQ* road = NewAlignment(L"Road");
  for (int i = 0; i < 5; ++i) {
    PNT a = P(100.0 * i, 0.0), b = P(100.0 * (i + 1), 0.0);
    road->coordGeoms().First()->AddLine(&a, &b);
  }
  road->setLength(road->GeometryLength());

  // Export.
  double bestSave = 1e30, bestParse = 1e30;
  // Each parse needs the file the save before it wrote. The two minima are taken separately, so
  // the printed ratio may pair times from different runs.
  for (int run = 0; run < 3; ++run) {
    const auto t0 = Clock::now();
    if (doc.Save(L"\\Job\\Job.xml", 1, 1, 1, 1, 1, 1) != LXDocLQ::kSaved) std::printf("save failed\n");
    bestSave = std::min(bestSave, Ms(t0, Clock::now()));
    bestParse = std::min(bestParse, ExpatParse(dir + "/Job/Job.xml"));
  }
  std::printf("export: save %.0f ms, bare expat parse %.0f ms (x%.1f), file %.1f MB\n", bestSave, bestParse,
              bestSave / bestParse, std::filesystem::file_size(dir + "/Job/Job.xml") / 1e6);

  // Station and offset: 500 elements, alternating lines and arcs, and a chain of 2,000 names.
  AlignmentLQ* long500 = NewAlignment(L"Long");
  CoordGeomLQ& g = *long500->coordGeoms().First();
  PNT at = P(0.0, 0.0);
  // Each line advances 50 east and each arc 30, so 250 of each end at easting 20000. Northing
  // switches between 0 and 30 and is back at 0 after the last arc.
  for (int i = 0; i < 500; ++i) {
    if (i % 2 == 0) {
      PNT next = P(at.E + 50.0, at.N);
      g.AddLine(&at, &next);
      at = next;
    } else {
      // A quarter arc up and a quarter arc back keep the alignment heading east on average.
      PNT centre = P(at.E, at.N + (i % 4 == 1 ? 30.0 : -30.0));
      PNT end = P(at.E + 30.0, centre.N);
      // The point halfway along the quarter arc, 45 degrees round the centre. Starting at northing
      // 0 with the centre at 30, it lies 21.21 east and 30 - 21.21 = 8.79 north of the start.
      PNT mid = P(at.E + 30.0 * std::sin(kCalcPi / 4), centre.N - (centre.N - at.N) * std::cos(kCalcPi / 4));
      g.AddCurveThrough3Points(&at, &mid, &end);
      PNT back = P(end.E + 30.0, at.N);
      (void)back;
      at = end;
    }
  }
  long500->setLength(long500->GeometryLength());
  // Uses the end point the loop left in at, so it has to follow the loop.
  std::uniform_real_distribution<double> along(0.0, at.E);
  std::vector<PNT> probes;
  for (int i = 0; i < 10000; ++i) probes.push_back(P(along(rng), std::uniform_real_distribution<double>(-40, 40)(rng)));
  auto t0 = Clock::now();
  int found = 0;
  for (const PNT& p : probes) {
    double s, o;
    found += long500->getStationOffset(&s, &o, &p, 0);
  }
  std::printf("staoff: 10,000 on 500 elements %.0f ms (%d found)\n", Ms(t0, Clock::now()), found);

  // The chain's points: a point group along a gently curving line, 5 m apart.
  auto* group = new CgPointsLQ(&doc.cgPoints());
  group->setName(L"Line");
  doc.cgPoints().SetAt(L"Line", group);
  AlignmentLQ* chained = NewAlignment(L"Chained");
  auto* chain = new ChainLQ(chained->coordGeoms().First());
  for (int i = 0; i < 2000; ++i) {
    CString name;
    name.Format(L"L%d", i + 1);
    auto* p = new CgPointLQ(group);
    p->setName(name);
    p->setEasting(5.0 * i);
    p->setNorthing(20.0 * std::sin(i / 100.0));
    group->pointMap().Add(name, p);
    // The chain stores only names; the coordinates are in the group's points. Both must be filled
    // with the same names before GeometryLength is taken below.
    chain->getList().AddTail(name);
  }
  chained->coordGeoms().First()->GeomList().AddTail(chain);
  chained->setLength(chained->GeometryLength());
  const int chainCalls = 10000;
  t0 = Clock::now();
  for (int i = 0; i < chainCalls; ++i) {
    double s, o;
    PNT probe = probes[static_cast<size_t>(i)];
    // Scales the probe to the chain, which ends at easting 5 * 1999 = 9995. With at.E at 20000 the
    // factor is 0.5. The probe is a copy, so the shared list keeps its values.
    probe.E *= 10000.0 / at.E;
    chained->getStationOffset(&s, &o, &probe, 0);
  }
  const double chainMs = Ms(t0, Clock::now());
  // The total is scaled from the time per call, so it still stands for 10,000 calls if chainCalls
  // is lowered. chainCalls must not exceed the number of probes.
  std::printf("staoff: chain of 2,000 names %.1f ms per call (10,000 calls: %.0f ms)\n", chainMs / chainCalls,
              chainMs / chainCalls * 10000);

  // Ribbons.
  AlignmentLQ* twenty = NewAlignment(L"Twenty");
  for (int i = 0; i < 20; ++i) {
    PNT a = P(1000.0 * i, 0.0), b = P(1000.0 * (i + 1), 0.0);
    twenty->coordGeoms().First()->AddLine(&a, &b);
  }
  twenty->setLength(twenty->GeometryLength());
  twenty->setNDCkey(1);
  ZonesLQ right(twenty), left(twenty);
  right.setSide(1);
  left.setSide(2);
  for (ZonesLQ* side : {&right, &left}) {
    for (int z = 1; z <= 5; ++z) {
      auto* zone = new Zone(&side->zone());
      CString priority;
      priority.Format(L"%d", z);
      // Name and value pairs ended by a null pointer, the layout expat gives a start handler. The
      // priority text belongs to the CString above, which must stay unchanged until OnStartElement
      // has read it. staEnd equals the alignment's 20 * 1000 length.
      const wchar_t* attrs[] = {L"priority",
                                priority.GetString(),
                                L"staStart",
                                L"0",
                                L"staEnd",
                                L"20000",
                                L"startWidth",
                                L"3",
                                L"endWidth",
                                L"3",
                                L"startVertValue",
                                L"-2",
                                L"startVertType",
                                L"slope",
                                nullptr};
      zone->OnStartElement(attrs);
      side->zone().AddTail(zone);
    }
  }
  t0 = Clock::now();
  const int quads = right.Draw(*twenty, 1, 1) + left.Draw(*twenty, 1, 1);
  std::printf("ribbons: %d quadrilaterals in %.0f ms\n", quads, Ms(t0, Clock::now()));

  // The point-database surface.
  SurfaceLQ* surface = thePointSurface();
  surface->setFacesVisible();
  t0 = Clock::now();
  surface->Rebuild(1);
  std::printf("surface: rebuild with force, %ld points: %.0f ms\n", n, Ms(t0, Clock::now()));
  // Asks the surface library afresh on each call, so the result describes the surface at that
  // moment. Only the vertex count is used; the other variables are there to receive the remaining
  // outputs.
  auto vertices = [&] {
    double x0, y0, z0, x1, y1, z1;
    int v = 0, b = 0, t = 0, m = 0;
    float st[6];
    char d[256];
    kvGetStats(surface->getNameChar(), &x0, &y0, &z0, &x1, &y1, &z1, &v, &b, &t, st, d, 256, &m);
    return v;
  };
  auto& seam = tw::jobdata::ThePointSurfaceKeeper();
  points->SetAutoFlush(0);
  t0 = Clock::now();
  // Rebuilds are held so that the deletions do not each trigger one. Releasing the hold and
  // restoring the auto flush both fall inside the timed span.
  seam.HoldRebuilds(true);
  for (long i = 0; i < 1000; ++i) {
    CString name;
    // Deletes from the last name down: with n = 100000, from 100000 to 99001. All the names exist
    // only if n is at least 1000.
    name.Format(L"%ld", n - i);
    access.DeletePoint(access.NameLookup(name));
  }
  seam.HoldRebuilds(false);
  points->SetAutoFlush(1);
  const double batchMs = Ms(t0, Clock::now());
  // Must be read before the forced rebuild below replaces the surface the batch left; the two
  // counts are printed side by side for comparison.
  const int afterBatch = vertices();
  surface->Rebuild(1);
  std::printf("surface: 1,000 deletions as one batch %.0f ms (vertices %d, a fresh rebuild gives %d)\n", batchMs,
              afterBatch, vertices());
  std::printf("peak memory: %.0f MB\n", PeakKb() / 1024.0);

  // Detaches the points from the access object before their tables are closed.
  access.SetPoints(nullptr);
  code.closeAll();
  return 0;
}
