#pragma once
// The job model on an open job: the program's document initialised with the job's points,
// the map's drawing calls recorded, the LandXML file's questions answered by the test, and
// small builders for geometry.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "surface/api/kv.h"
#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/jobdata/tests/JobDataFixture.h"
#include "tools/calc/DCalc.h"
#include "tools/model/PointType.h"
#include "tools/model/SegmentKit.h"
#include "tools/model/Units.h"

namespace jobdata_test {

// Records what the model draws.
class RecordingDraw : public tw::jobdata::ModelDrawSeam {
 public:
  struct Tick {
    PNT at;
    int symbol, set;
    CString label;
  };
  void RestartInk() override { ++restarts; }
  void InkPnt(double x, double y, double z) override { ink.push_back({x, y, z}); }
  int InsertLinePnts(const PNT& a, const PNT& b) override {
    lines.push_back({a, b});
    return 1;
  }
  int InsertArcPnts(const PNT& a, const PNT& m, const PNT& b) override {
    arcs.push_back({a, m, b});
    return 1;
  }
  long InsertPolygon(int count, const double* points) override {
    polygons.emplace_back(points, points + 3 * count);
    return 1;
  }
  long InsertText(double x, double y, double z, const CString& text) override {
    texts.push_back(text);
    textAt.push_back({x, y, z});
    return 1;
  }
  void ClearWorkareaMarkers(int set) override { cleared.push_back(set); }
  void DrawWorkareaPoint(const PNT& at, int symbol, int set, const CString& label) override {
    ticks.push_back({at, symbol, set, label});
  }
  long OpenSubSegment(const char*) override { return ++nextKey; }
  void DeleteByKey(long key) override { deleted.push_back(key); }
  void ZoomToKey(long key) override { zoomed.push_back(key); }
  std::vector<long> zoomed;

  struct XYZ {
    double x, y, z;
  };
  int restarts = 0;
  long nextKey = 1000;
  std::vector<XYZ> ink, textAt;
  std::vector<std::vector<PNT>> lines, arcs;
  std::vector<std::vector<double>> polygons;
  std::vector<CString> texts;
  std::vector<Tick> ticks;
  std::vector<int> cleared;
  std::vector<long> deleted;
};

// Hands out segment keys as the graphics kit does.
class CountingKit : public tw::model::SegmentKit {
 public:
  long KOpenSegment(const wchar_t*) override { return ++next; }
  long next = 5000;
};

// The save's questions and the job's folders.
class FakeFiles : public tw::jobdata::DocumentFileSeam {
 public:
  CString GetXmlLayerPath() override { return layer; }
  void ReplaceXmlLayer(const CString& path) override { layer = path; }
  CString BrowseForFile(const CString&, const CString&) override {
    ++browsed;
    return pick;
  }
  int AskTwoKeys(const CString&, const CString& text, const CString&, const CString&) override {
    questions.push_back(text);
    return key;
  }
  void ShowNotice(const CString&, const CString& text) override { notices.push_back(text); }
  CString JobFolder() override { return L"\\Job\\"; }
  CString DataFolder() override { return L"\\Data\\"; }

  CString layer, pick;
  int key = 0, browsed = 0;
  std::vector<CString> questions, notices;
};

class JobModelTest : public JobDataTest {
 protected:
  void SetUp() override {
    JobDataTest::SetUp();
    tw::jobdata::SetModelDrawSeam(&draw);
    tw::jobdata::SetDocumentFileSeam(&files);
    tw::model::SetSegmentKit(&kit);
    tw::jobdata::GetModelSettings() = tw::jobdata::ModelSettings{};
    doc().Init(0);
    doc().m_jobPoints = &Collection();
    doc().cgPoints().SetJobPoints(&Collection());
    // The document outlives the test: its stake list numbers this job's points from one.
    doc().stakingList().Clear();
  }
  void TearDown() override {
    doc().m_jobPoints = nullptr;
    doc().cgPoints().SetJobPoints(nullptr);
    doc().Reset();
    doc().units().DeleteMembers();
    tw::jobdata::SetModelDrawSeam(nullptr);
    tw::jobdata::SetDocumentFileSeam(nullptr);
    tw::jobdata::SetLandXmlReaderSeam(nullptr);
    tw::jobdata::SetModelPeersSeam(nullptr);
    tw::model::SetSegmentKit(nullptr);
    JobDataTest::TearDown();
  }

  static LXDocLQ& doc() { return theLXDoc(); }

  static PNT P(double e, double n, double z = kNullValue) {
    PNT p;
    crds_initPnt(&p);
    p.E = e;
    p.N = n;
    p.Z = z;
    return p;
  }

  // An alignment in a new group of the document, with one empty geometry group.
  AlignmentLQ* NewAlignment(const wchar_t* name, double staStart = 0.0) {
    Alignments* group = doc().alignments().Find(name);
    if (!group) {
      group = new Alignments(&doc().alignments());
      group->setName(name);
      doc().alignments().SetAt(name, group);
    }
    auto* alignment = new AlignmentLQ(nullptr);
    alignment->AttachNew(group, name);
    alignment->setStaStart(staStart);
    return alignment;
  }
  static CoordGeomLQ& Geometry(AlignmentLQ* a) { return *a->coordGeoms().First(); }
  // Sets the alignment's length from its geometry.
  static void Finish(AlignmentLQ* a) { a->setLength(a->GeometryLength()); }

  // An alignment of straight lines through the vertices.
  AlignmentLQ* Lines(const std::vector<PNT>& vertices, double staStart = 0.0) {
    AlignmentLQ* a = NewAlignment(L"Lines", staStart);
    for (size_t i = 0; i + 1 < vertices.size(); ++i) Geometry(a).AddLine(&vertices[i], &vertices[i + 1]);
    Finish(a);
    return a;
  }

  RecordingDraw draw;
  FakeFiles files;
  CountingKit kit;
};

// The surface library's vertex and break-line counts of a surface; -1 and -1 when it does not
// hold the surface.
struct SurfaceCounts {
  int vertices = -1, breaklines = -1;
};
inline SurfaceCounts CountSurface(const char* name) {
  double x0, y0, z0, x1, y1, z1;
  int vertices = 0, breaklines = 0, triangles = 0, memory = 0;
  float stats[6];
  char desc[256];
  if (!kvGetStats(name, &x0, &y0, &z0, &x1, &y1, &z1, &vertices, &breaklines, &triangles, stats, desc, 256, &memory))
    return {};
  return {vertices, breaklines};
}

inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

}  // namespace jobdata_test
