// DXF export: the drawing as the job holds it, read back by ezdxf and GDAL and by our own
// reader; labels, layers, arcs, unsafe texts and failed writes; the writer's other kinds.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/DxfWriter.h"
#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/tests/MapFixture.h"
#include "platform/system/DevicePath.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"

namespace fs = std::filesystem;
using tw::mapview::DxfFeature;
using tw::mapview::DxfFigure;
using tw::mapview::DxfPoint;

namespace {

// Elevation value that marks a point as having none. The export is expected to leave out the
// elevation label for it and to write z as 0.
constexpr double kNull = -99999999.0;

// Stands in for the job behind the export. A test fills the public containers first, and each call
// hands out a copy of what they hold at that moment, so changes between two exports take effect.
class FakeJob : public tw::mapview::DxfJobSource {
 public:
  std::vector<DxfPoint> Points() override { return points; }
  std::vector<DxfFigure> Figures() override { return figures; }
  // An empty code yields the first feature in key order, and any other code must match a key in
  // full, case aside. On false, *out is left untouched, which covers both an empty feature list
  // and an unknown code.
  bool FindFeature(const std::wstring& code, DxfFeature* out) override {
    if (features.empty()) return false;
    if (code.empty()) {
      *out = features.begin()->second;
      return true;
    }
    for (const auto& [k, f] : features) {
      // Equal lengths are required before the loop, which keeps code[i] within range and stops a
      // code from matching a longer key that merely begins with it.
      if (k.size() != code.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < k.size(); ++i) same = same && std::towlower(k[i]) == std::towlower(code[i]);
      if (same) {
        *out = f;
        return true;
      }
    }
    return false;
  }
  std::vector<std::wstring> AutomapLayersInUse() override { return automap; }
  std::vector<DxfPoint> points;
  std::vector<DxfFigure> figures;
  // The map sorts by code, so begin() does not depend on the order of insertion: with TREE added
  // before FENCE, an empty code still gets FENCE.
  std::map<std::wstring, DxfFeature> features;
  std::vector<std::wstring> automap;
};

class DxfExport : public MapTest {
 protected:
  // The folder has to exist before it becomes the device root. The job source is registered as a
  // pointer to a member of this fixture, so TearDown must take it back before the fixture goes
  // away.
  void SetUp() override {
    MapTest::SetUp();
    root_ = tw::testing::MakeTempFolder("twdxf").string();
    tw::SetDeviceRoot(root_);
    tw::mapview::SetDxfJobSource(&job);
  }
  void TearDown() override {
    tw::mapview::SetDxfJobSource(nullptr);
    std::error_code ignored;
    // Gives the owner full rights on the folder again so that remove_all can empty it. Both calls
    // take an error code instead of throwing, so a failed clean-up does not fail the test.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
    MapTest::TearDown();
  }
  // Each label kind is a switch followed by its layer name, in the order id, elevation,
  // description, note; the text height comes last. A new NDCDxf per call keeps one export from
  // influencing the next.
  std::string Export(int lines, int points, int id, const std::wstring& idL, int elev, const std::wstring& elevL,
                     int desc, const std::wstring& descL, int note, const std::wstring& noteL, const std::wstring& h) {
    NDCDxf dxf;
    return dxf.ExportText(lines, points, id, idL, elev, elevL, desc, descL, note, noteL, h, 0);
  }
  // Pairs (code, value) of a drawing.
  static std::vector<std::pair<int, std::string>> Groups(const std::string& text) {
    // Reads two lines per group. stoi skips the blank in front of a code such as " 0", while the
    // value keeps its blanks, so comparisons must include them. A code line that is no number
    // throws and fails the test, and an unpaired last line is dropped.
    std::vector<std::pair<int, std::string>> g;
    std::istringstream in(text);
    std::string c, v;
    while (std::getline(in, c) && std::getline(in, v)) g.emplace_back(std::stoi(c), v);
    return g;
  }
  std::string root_;
  FakeJob job;
};

TEST_F(DxfExport, AnEmptyJobIsACompleteDrawing) {
  // Points are on but there are none, and all label switches are off, so only the DEFAULT layer
  // appears. The empty height gives a $PDSIZE of 0.2, and no line end follows EOF.
  const std::string text = Export(1, 1, 0, L"", 0, L"", 0, L"", 0, L"", L"");
  EXPECT_EQ(text,
            " 0\nSECTION\n 2\nHEADER\n 9\n$PDMODE\n 70\n    3\n 9\n$PDSIZE\n 40\n0.2\n 0\nENDSEC\n"
            " 0\nSECTION\n 2\nTABLES\n 0\nTABLE\n 2\nLAYER\n 0\nLAYER\n 2\nDEFAULT\n 70\n0\n 62\n7\n 6\nCONTINUOUS\n"
            " 0\nENDTAB\n 0\nENDSEC\n 0\nSECTION\n 2\nENTITIES\n 0\nENDSEC\n 0\nEOF");
}

TEST_F(DxfExport, LabelsStackUnderThePointAndSkipWhatIsNotWritten) {
  // The description label shows the point's code, TREE, and not the feature's name, Trees.
  job.features[L"TREE"] = {L"Trees", 3, 4};
  job.points = {{L"1", L"TREE", L"", 1000.0, 2000.0, 50.0},  // no note: three labels
                {L"2", L"", L"fence", 10.0, 20.0, kNull}};   // no code, no elevation
  const std::string text = Export(1, 1, 1, L"ID", 1, L"EL", 1, L"", 1, L"NT", L"0.5");
  const auto g = Groups(text);
  // $PDSIZE and every height line carry the text as typed.
  EXPECT_NE(text.find(" 9\n$PDSIZE\n 40\n0.5\n"), std::string::npos);
  struct Label {
    std::string text, layer;
    double x, y, z;
  };
  std::vector<Label> labels;
  std::vector<std::string> layers;
  for (std::size_t i = 0; i < g.size(); ++i) {
    // The code 0 test tells a layer entry from the table's own name, which is also LAYER but comes
    // under code 2.
    if (g[i].first == 0 && g[i].second == "LAYER" && g[i + 1].first == 2) layers.push_back(g[i + 1].second);
    if (g[i].first != 0 || g[i].second != "TEXT") continue;
    // Reads by position: after TEXT come the text, the layer, x, y, z and the height, one group
    // each. A change in the order in which the writer puts them out breaks these offsets.
    Label l{g[i + 1].second, g[i + 2].second, std::stod(g[i + 3].second), std::stod(g[i + 4].second),
            std::stod(g[i + 5].second)};
    EXPECT_EQ(g[i + 6].second, " 0.5");
    labels.push_back(l);
  }
  // The empty description layer takes the default name.
  EXPECT_EQ(layers, (std::vector<std::string>{"DEFAULT", "ID", "EL", "NT", "PNT_DESC"}));
  ASSERT_EQ(labels.size(), 5u);
  // At height 0.5 the labels start 0.125 to the right of the point and each further one sits 0.625
  // lower: 2000, then 1999.375, then 1998.75. The order down the stack is id, code, elevation,
  // note, which differs from the order of the layer table.
  const std::vector<std::tuple<std::string, std::string, double, double>> want = {
      {"1", "ID", 1000.125, 2000.0},
      {"TREE", "PNT_DESC", 1000.125, 1999.375},
      {"50.000", "EL", 1000.125, 1998.75},
      {"2", "ID", 10.125, 20.0},
      {"fence", "NT", 10.125, 19.375}};  // the missing code and elevation take no place
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(labels[i].text, std::get<0>(want[i]));
    EXPECT_EQ(labels[i].layer, std::get<1>(want[i]));
    EXPECT_DOUBLE_EQ(labels[i].x, std::get<2>(want[i]));
    EXPECT_DOUBLE_EQ(labels[i].y, std::get<3>(want[i]));
  }
  // Label 3 is the id of the second point, the one without an elevation.
  EXPECT_EQ(labels[3].z, 0.0);  // an undefined elevation is written as 0
  EXPECT_EQ(text.find("-99999999"), std::string::npos);
  // Points off: no label layers and no labels.
  const std::string off = Export(1, 0, 1, L"ID", 1, L"EL", 1, L"", 1, L"NT", L"0.5");
  // No label means no TEXT entity at all, so a plain search of the whole drawing is enough.
  EXPECT_EQ(off.find("TEXT"), std::string::npos);
  EXPECT_EQ(off.find("\nID\n"), std::string::npos);
}

TEST_F(DxfExport, UserTextCannotAddGroupsAndNumbersIgnoreTheLocale) {
  // Written as it stands, this name would end its own group and begin a LINE entity. The code and
  // the note carry lone line ends for the same reason.
  job.points = {{L"A\r\n 0\nLINE", L"c\nd", L"n\r", 1.5, 2.5, 3.5}};
  // WALLS repeats Walls, and "two words" and "a.b" are to be left out. "Bad\nLayer" is expected in
  // the table as "Bad Layer", so a blank that replaces a line end does not exclude a name, unlike
  // a blank that was there before.
  job.automap = {L"Walls", L"WALLS", L"two words", L"a.b", L"Bad\nLayer"};
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the next setlocale call may overwrite the string that the pointer refers to.
  const std::string keep = saved ? saved : "C";
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  const std::string text = Export(1, 1, 1, L"I\nD", 1, L"", 1, L"", 1, L"", L"1\n 0\nLINE");
  // The old locale comes back before the checks, so the rest of the test and later tests do not
  // run with a decimal comma.
  std::setlocale(LC_NUMERIC, keep.c_str());
  if (!german) std::printf("(no German locale installed; the decimal point was checked in the C locale only)\n");
  // None of the input texts holds a comma, so one found here could only come from a formatted
  // number.
  EXPECT_EQ(text.find(','), std::string::npos);
  const auto g = Groups(text);
  for (const auto& [c, v] : g) EXPECT_FALSE(c == 0 && v == "LINE");
  // The text height that is no number is taken as absent.
  EXPECT_NE(text.find(" 9\n$PDSIZE\n 40\n0.2\n"), std::string::npos);
  std::vector<std::string> layers;
  for (std::size_t i = 0; i + 1 < g.size(); ++i)
    if (g[i].first == 0 && g[i].second == "LAYER") layers.push_back(g[i + 1].second);
  // Each name once (case aside); names with blanks or periods are left out of the table.
  EXPECT_EQ(layers,
            (std::vector<std::string>{"DEFAULT", "I D", "PNT_ELEV", "PNT_NOTE", "PNT_DESC", "Walls", "Bad Layer"}));
}

TEST_F(DxfExport, ArcsStepOneDegreeAndSplinesRunThroughTheirNodes) {
  // A quarter circle of radius 10 about (100, 100): from (110, 100) to (100, 110).
  DxfFigure arc{L"", {{110, 100, 5, 0}, {100, 100, 5, 1}, {100, 110, 5, 0}}};
  // A single node has no segment to draw, so only two polylines are expected from the three
  // figures.
  DxfFigure one{L"", {{0, 0, 0, 0}}};
  // The inner nodes of type 6 make this a smooth curve, unlike node type 1 above, which marks the
  // centre of an arc.
  DxfFigure smooth{L"", {{0, 0, 0, 0}, {10, 5, 0, 6}, {20, 0, 0, 6}, {30, 5, 0, 0}}};
  job.figures = {arc, one, smooth};
  const auto g = Groups(Export(1, 0, 0, L"", 0, L"", 0, L"", 0, L"", L""));
  std::vector<std::vector<std::array<double, 3>>> polylines;
  // A VERTEX belongs to the POLYLINE last seen. Its coordinates start two groups on, as one other
  // group stands between.
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (g[i].first != 0) continue;
    if (g[i].second == "POLYLINE") polylines.emplace_back();
    if (g[i].second == "VERTEX")
      polylines.back().push_back({std::stod(g[i + 2].second), std::stod(g[i + 3].second), std::stod(g[i + 4].second)});
  }
  ASSERT_EQ(polylines.size(), 2u);  // the one-node figure writes nothing
  const auto& a = polylines[0];
  // 90 degrees of arc: vertices at 0, 1, ... 89 degrees (the step is one degree of arc length,
  // its constant 6.2831853071796 a hair below 2 pi), then the closing node.
  ASSERT_EQ(a.size(), 91u);
  for (int k = 0; k < 90; ++k) {
    // Uses the writer's own constant, so that the expected angles do not drift from the written
    // ones by the difference to 2 pi.
    const double t = k * 6.2831853071796 / 360.0;
    EXPECT_NEAR(a[k][0], 100 + 10 * std::cos(t), 1e-6) << k;
    EXPECT_NEAR(a[k][1], 100 + 10 * std::sin(t), 1e-6) << k;
  }
  EXPECT_EQ(a.back(), (std::array<double, 3>{100, 110, 5}));
  const auto& s = polylines[1];
  // More vertices than the four nodes shows that points were put in between them, and not just the
  // nodes joined by straight lines.
  ASSERT_GT(s.size(), 4u);
  EXPECT_EQ(s.front(), (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(s.back(), (std::array<double, 3>{30, 5, 0}));
  // Compares exactly: the curve has to contain the nodes themselves, not points close to them.
  auto has = [&](double e, double n) {
    return std::any_of(s.begin(), s.end(), [&](const auto& v) { return v[0] == e && v[1] == n; });
  };
  EXPECT_TRUE(has(10, 5));
  EXPECT_TRUE(has(20, 0));
}

// The written file as ezdxf and GDAL read it, and as our reader gives it back.
TEST_F(DxfExport, PeersReadWhatTheJobHolds) {
  // The first number is the colour of points and the second that of lines: the tree's point is
  // expected in 3, the fence's point in 5 and the fence figure in 6.
  job.features[L"TREE"] = {L"Trees", 3, 4};
  job.features[L"FENCE"] = {L"Fences", 5, 6};
  job.automap = {L"Trees", L"Fences"};
  job.points = {{L"1", L"TREE", L"old oak", 512000.123456, 6234000.654321, 101.5},
                {L"2", L"FENCE", L"", 512010.25, 6234005.75, kNull},
                // No code: the first feature's colour (the list's first, FENCE).
                {L"caf\u00e9", L"", L"", 512020.5, 6234010.125, 99.0}};
  job.figures = {{L"FENCE", {{512000, 6234000, 100, 0}, {512010, 6234000, 101, 0}, {512010, 6234010, 102, 0}}}};
  NDCDxf dxf;
  // The path is relative to the device root set in SetUp, so the file lands in the temporary
  // folder, where the host path below finds it.
  ASSERT_EQ(dxf.ExportDxf(L"\\out.dxf", 1, 1, 1, L"", 1, L"", 1, L"", 1, L"", L"0.5", 0), 1);
  const std::string host = root_ + "/out.dxf";
  const char* script = R"PY(
import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
a = d.audit()
print('ERRORS', len(a.errors))
for e in d.modelspace():
    t = e.dxftype()
    if t == 'POINT':
        print('POINT', e.dxf.layer, e.dxf.color, '%.6f %.6f %.6f' % tuple(e.dxf.location))
    elif t == 'TEXT':
        print('TEXT', e.dxf.layer, e.dxf.text.replace(' ', '_'), '%.6f %.6f' % tuple(e.dxf.insert)[:2])
    elif t == 'POLYLINE':
        print('POLYLINE', e.dxf.layer, e.dxf.color, len(list(e.vertices)))
)PY";
  // The quoted PYEOF keeps the shell from expanding anything in the script. The script arrives on
  // standard input, and the file name is its first argument.
  const std::string peer = tw::testing::RunTool("/usr/bin/python3 - '" + host + "' <<'PYEOF'\n" + script + "\nPYEOF\n");
  for (const char* line :
       {"ERRORS 0", "POINT Trees 3 512000.123456 6234000.654321 101.500000",
        "POINT Fences 5 512010.250000 6234005.750000 0.000000",
        "POINT DEFAULT 5 512020.500000 6234010.125000 99.000000", "TEXT PNT_ID 1 512000.248456",
        "TEXT PNT_NOTE old_oak", "TEXT PNT_ID caf\u00e9", "TEXT PNT_ELEV 101.500", "POLYLINE Fences 6 3"})
    EXPECT_NE(peer.find(line), std::string::npos) << line << "\n" << peer;
  // One audit line, three points, eight labels and one polyline. The labels are four for point 1
  // (id, code, elevation, note), two for point 2 (id, code) and two for point 3 (id, elevation).
  EXPECT_EQ(std::count(peer.begin(), peer.end(), '\n'), 1 + 3 + 8 + 1) << peer;
  const std::string ogr = tw::testing::RunTool("ogrinfo -ro -al -q '" + host + "'");
  EXPECT_NE(ogr.find("POINT Z (512000.123456 6234000.654321 101.5)"), std::string::npos) << ogr;
  EXPECT_NE(ogr.find("LINESTRING Z (512000 6234000 100,512010 6234000 101,512010 6234010 102)"), std::string::npos)
      << ogr;
  EXPECT_NE(ogr.find("Text (String) = old oak"), std::string::npos) << ogr;

  // Our reader gives the job's doubles back from the store.
  NDCModel model;
  NDCDxf reader;
  std::wstring error;
  ASSERT_EQ(reader.ImportDxf(&model, L"\\out.dxf", &error), 1);
  double ox, oy, oz;
  // The model keeps coordinates relative to an origin, which has to be added back before comparing
  // with the job's values.
  model.GetOrigin(&ox, &oy, &oz);
  // Without this flag the test would pass even if the layer or its marker were missing, since the
  // comparisons would never run.
  bool seen = false;
  for (const auto& l : reader.Layers()) {
    if (l.name != "Trees") continue;
    // A std::function, because the lambda calls itself for nested segments.
    std::function<void(HC_KEY)> walk = [&](HC_KEY seg) {
      char path[256];
      HC_Show_Segment(seg, path, sizeof path);
      // The contents are gathered and the search is closed before any subsegment is entered, so no
      // search is open when the recursion begins its own.
      std::vector<std::pair<std::string, HC_KEY>> found;
      HC_Begin_Contents_Search(path, "segments,markers");
      char type[32];
      HC_KEY key = 0;
      while (HC_Find_Contents(type, sizeof type, &key)) found.emplace_back(type, key);
      HC_End_Contents_Search();
      for (const auto& [t, k] : found) {
        if (t == "segment") {
          walk(k);
          continue;
        }
        double x, y, z;
        dp_show_marker(k, &x, &y, &z);
        // Exact equality is intended: single precision could not hold 512000.123456, so this shows
        // that the doubles survive the trip. The Trees layer has just one point, so every marker
        // found must be this one.
        EXPECT_EQ(x + ox, 512000.123456);
        EXPECT_EQ(y + oy, 6234000.654321);
        EXPECT_EQ(z + oz, 101.5);
        seen = true;
      }
    };
    walk(l.segment);
  }
  EXPECT_TRUE(seen);
}

// The kinds the writer writes for the tests' and the benchmark's drawings beside the job's (a
// line, an arc, a 3D face, a point and a polyline in the layer's colour) as ezdxf and GDAL
// read them.
TEST_F(DxfExport, EveryKindTheWriterWritesIsReadByThePeers) {
  tw::mapview::DxfWriter w;
  w.Layer(L"L1", 3);
  // The first entry wins: the peer lists a single L1 with colour 3, not 5.
  w.Layer(L"l1", 5);  // the same name: once
  w.Line(L"L1", {512000.5, 6234000.25, 10}, {512005.5, 6234003.25, 11});
  w.Arc(L"L1", {512010, 6234010, 0}, 2.5, 10, 170);
  // The corners have different heights, so the z values 1 2 3 3 read back also prove their order.
  // GDAL closes the ring by repeating the first corner.
  w.Face3D(L"L1", {{{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 3}}});
  w.Point(L"L1", {7, 8, 9});
  w.Polyline3D(L"L1", 256, {{0, 0, 0}, {10, 0, 1}});
  const std::string host = root_ + "/kinds.dxf";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tools open it. Binary mode keeps the line ends as the writer made them.
  std::ofstream(host, std::ios::binary) << w.Finish();
  const char* script = R"PY(
import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
print('ERRORS', len(d.audit().errors), 'L1', [l.dxf.color for l in d.layers if l.dxf.name.lower() == 'l1'])
for e in d.modelspace():
    t = e.dxftype()
    if t == 'LINE': print(t, e.dxf.layer, e.dxf.color, '%.2f %.2f %.2f %.2f' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.z))
    elif t == 'ARC': print(t, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle)
    elif t == '3DFACE': print(t, ' '.join('%g' % v[2] for v in e.wcs_vertices()))
    elif t == 'POINT': print(t, e.dxf.color, '%g %g %g' % tuple(e.dxf.location))
    elif t == 'POLYLINE': print(t, e.dxf.color, e.is_3d_polyline, len(list(e.vertices)))
)PY";
  const std::string peer = tw::testing::RunTool("/usr/bin/python3 - '" + host + "' <<'PYEOF'\n" + script + "\nPYEOF\n");
  // Compares the entire output, so an extra, missing or reordered entity fails as well. Colour 256
  // is DXF's value for taking the layer's colour.
  EXPECT_EQ(peer,
            "ERRORS 0 L1 [3]\nLINE L1 256 512000.50 6234000.25 512005.50 11.00\nARC 2.5 10.0 170.0\n"
            "3DFACE 1 2 3 3\nPOINT 256 7 8 9\nPOLYLINE 256 True 2\n")
      << peer;
  const std::string ogr = tw::testing::RunTool("ogrinfo -ro -al -q '" + host + "'");
  EXPECT_NE(ogr.find("LINESTRING Z (512000.5 6234000.25 10,512005.5 6234003.25 11)"), std::string::npos) << ogr;
  EXPECT_NE(ogr.find("POINT Z (7 8 9)"), std::string::npos) << ogr;
  EXPECT_NE(ogr.find("LINESTRING Z (0 0 0,10 0 1)"), std::string::npos) << ogr;
  EXPECT_NE(ogr.find("POLYGON Z ((0 0 1,1 0 2,1 1 3,0 1 3,0 0 1))"), std::string::npos) << ogr;
}

TEST_F(DxfExport, AFailedWriteReportsFailureAndLeavesWhatWasThere) {
  // A folder with the target's name is in the way, so no file can be put in its place.
  fs::create_directory(root_ + "/folder.dxf");
  NDCDxf dxf;
  // A target that cannot be replaced, and one in a folder that does not exist.
  EXPECT_EQ(dxf.ExportDxf(L"\\folder.dxf", 1, 1, 0, L"", 0, L"", 0, L"", 0, L"", L"", 0), 0);
  EXPECT_EQ(dxf.ExportDxf(L"\\missing\\x.dxf", 1, 1, 0, L"", 0, L"", 0, L"", 0, L"", L"", 0), 0);
  EXPECT_TRUE(fs::is_directory(root_ + "/folder.dxf"));
  // Nothing half-written is left beside the targets.
  int entries = 0;
  // Counts everything in the root except that folder, so a temporary file left behind by either
  // failed export would show up here.
  for (const auto& e : fs::directory_iterator(root_)) entries += e.path().filename() != "folder.dxf";
  EXPECT_EQ(entries, 0);
}

}  // namespace
