// Programs we did not write read the figures: GDAL and shapelib read the figures table after a
// scripted run of edits and find the figures in memory, and xmllint validates the LandXML
// break lines against the published schemas.

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "app/rawdata/tests/FiguresFixture.h"
#include "testing/PeerTool.h"
#include "testing/Require.h"
#include "tools/model/FStream.h"

namespace figures_test {
namespace {

using Row = std::tuple<int, int, int, std::string>;  // figure, node, type, node id as stored

// Walks each figure's node chain and collects the rows in a set, so a comparison does not depend
// on the order in which a tool lists the table. Equal rows merge into one, which is why Check also
// counts the live rows from the raw bytes.
std::set<Row> MemoryRows(const CFigures& f) {
  std::set<Row> rows;
  for (figure_rec* fig = f.GetFirstFigure(); fig; fig = fig->next)
    for (segment_pnt* n = fig->first; n; n = n->next) {
      // The name is narrowed one wide character at a time, which keeps it intact only for plain
      // ASCII ids such as the digits used here.
      std::wstring name = n->pnt.name;
      rows.insert({fig->figNum, n->nodeNum, n->type, std::string(name.begin(), name.end())});
    }
  return rows;
}

// The rows shapelib's dbfdump lists, without the deleted ones.
std::set<Row> ShapelibRows(const std::string& out) {
  std::set<Row> rows;
  std::istringstream in(out);
  std::string line;
  Row row;
  bool open = false;
  // Takes what follows the first colon and strips the blanks on both sides, so "NODE_ID:    6"
  // gives "6". For an all-blank value both searches find nothing and the result is empty.
  auto value = [](const std::string& l) {
    std::string v = l.substr(l.find(':') + 1);
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
  };
  while (std::getline(in, line)) {
    if (line.rfind("Record:", 0) == 0) {
      // A record is filed only when the next one starts, because its deletion mark comes on a line
      // of its own and must be able to cancel it first. The last record has no successor and is
      // filed after the loop.
      if (open) rows.insert(row);
      open = true;
    } else if (line == "(DELETED)") {
      open = false;
    } else if (line.rfind("FIG_NUM:", 0) == 0) {
      std::get<0>(row) = std::stoi(value(line));
    } else if (line.rfind("NODE_NUM:", 0) == 0) {
      std::get<1>(row) = std::stoi(value(line));
    } else if (line.rfind("NODE_TYPE:", 0) == 0) {
      std::get<2>(row) = std::stoi(value(line));
    } else if (line.rfind("NODE_ID:", 0) == 0) {
      std::get<3>(row) = value(line);
    }
  }
  if (open) rows.insert(row);
  return rows;
}

// The rows ogrinfo lists (deleted rows are not listed).
std::set<Row> GdalRows(const std::string& out) {
  std::set<Row> rows;
  std::istringstream in(out);
  std::string line;
  Row row;
  // A field line reads like "  FIG_NUM (Integer) = 3", and the text after " = " is the value. The
  // two leading blanks in the tests below tell these lines from the field definitions that ogrinfo
  // prints unindented in the layer's header.
  auto value = [&](const std::string& l) { return l.substr(l.find(" = ") + 3); };
  bool inFeature = false;
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature", 0) == 0) {
      if (inFeature) rows.insert(row);
      inFeature = true;
      // Starting from an empty row keeps a field that is not listed from taking over the previous
      // feature's value.
      row = Row{};
    } else if (line.find("  FIG_NUM ") == 0) {
      std::get<0>(row) = std::stoi(value(line));
    } else if (line.find("  NODE_NUM ") == 0) {
      std::get<1>(row) = std::stoi(value(line));
    } else if (line.find("  NODE_TYPE ") == 0) {
      std::get<2>(row) = std::stoi(value(line));
    } else if (line.find("  NODE_ID ") == 0) {
      std::get<3>(row) = value(line);
    }
  }
  if (inFeature) rows.insert(row);
  return rows;
}

class FigurePeer : public FiguresTest {
 protected:
  // Builds, edits, reverses, splits and deletes figures; after each step the table, read by
  // GDAL, holds exactly the figures in memory, and reopening gives the same figures.
  void Check(const char* step) {
    const std::string table = Host("Job/Job_figures.dbf");
    const std::string out = tw::testing::RunTool("ogrinfo -ro -al '" + table + "'");
    EXPECT_EQ(GdalRows(out), MemoryRows(*figs)) << step << "\n" << out;
    const std::string dump = tw::testing::RunTool("dbfdump -m '" + table + "'");
    EXPECT_EQ(ShapelibRows(dump), MemoryRows(*figs)) << step << "\n" << dump;
    // Both peers trim texts: the stored NODE_ID bytes of every live row are read here.
    const std::string raw = tw::testing::RunTool(
        "python3 -c \"import sys\nd=open(sys.argv[1],'rb').read()\nhl=int.from_bytes(d[8:10],'little')\n"
        "rl=int.from_bytes(d[10:12],'little')\nn=int.from_bytes(d[4:8],'little')\n"
        "ids=[d[hl+i*rl+1+16+16+2:hl+i*rl+1+16+16+2+32] for i in range(n) if d[hl+i*rl:hl+i*rl+1]==b' ']\n"
        "print(sum(1 for x in ids if len(x)==32 and x[-1:]!=b' ' and (x[:1]==b' ' or x.strip()==x)), len(ids))\" '" +
        table + "'");
    // The script prints how many live ids sit flush right in their 32 bytes, then how many live
    // rows there are. Both must equal the count in memory, so three nodes give "3 3" and a
    // newline. A row stored twice shows up here, since the sets above would have merged it.
    const std::size_t live = MemoryRows(*figs).size();
    EXPECT_EQ(raw, std::to_string(live) + " " + std::to_string(live) + "\n") << step;
    // Taken in a statement of its own because the order in which arguments are evaluated is
    // unspecified, and the snapshot must describe the figures as they were before Reopen().
    const std::string snap = Snap(*figs);
    EXPECT_EQ(Reopen(), snap) << step;
  }
};

// Check reopens the figures at every step, so the pointers a and b are used only until the first
// Check and each later edit looks its figure up by number.
TEST_F(FigurePeer, GdalAndShapelibReadTheFiguresInMemoryAfterEveryEdit) {
  TW_REQUIRE_TOOL("ogrinfo", "gdal-bin");
  TW_REQUIRE_TOOL("dbfdump", "shapelib");
  // The commands are mixed so that NODE_TYPE takes several values: 2332 gives a straight node,
  // 2336 a centre, 2333 a spline point and 2334 a point on an arc. Point 3 is the centre of a half
  // circle of radius 5 from 2 to 4.
  figure_rec* a = Add(nullptr, 2332, L"1", 0, 0);
  Add(a, 2332, L"2", 10, 0);
  Add(a, 2336, L"3", 15, 0);
  Add(a, 2332, L"4", 20, 0);
  Add(a, 2333, L"5", 30, 5);
  Add(a, 2333, L"6", 40, 0);
  figure_rec* b = Add(nullptr, 2333, L"7", 0, 20);
  Add(b, 2334, L"8", 5, 25);
  Add(b, 2332, L"9", 10, 20);
  Check("built");
  figs->ReverseFigure(figs->FindFigure(1), nullptr);
  Check("reversed");
  figs->MakeStraight(figs->FindFigure(1));
  Check("straight");
  figure_rec* one = figs->FindFigure(1);
  figs->DeleteNode(one->first->next);  // split: 6-5 | 4-3-2-1 minus the segment 5-4
  Check("split");
  figs->CloseFigure(figs->FindFigure(2));
  Check("closed");
  // Only two figures were built above, so number 3 exists only because of the split and this step
  // has to follow it.
  figs->DeleteFigure(figs->FindFigure(3), 1);
  Check("deleted");
  figs->RemovePoint(L"6");
  Check("point removed");
}

class LandXmlFigures : public FiguresTest {
 protected:
  // Wraps the element in a small LandXML document and returns xmllint's exit status, 0 when the
  // document is valid. The one version string selects the namespace, the version attribute and the
  // schema file, so the three always agree. The status starts at -1 so that it cannot pass for
  // valid before the tool has set it.
  int Validate(const std::string& element, const char* version) {
    const std::string ns = std::string("http://www.landxml.org/schema/LandXML-") + version;
    const std::string doc = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<LandXML xmlns=\"" + ns +
                            "\" version=\"" + version +
                            "\" date=\"2024-05-01\" time=\"10:11:12\"><Units><Metric areaUnit=\"squareMeter\" "
                            "linearUnit=\"meter\" volumeUnit=\"cubicMeter\" temperatureUnit=\"celsius\" "
                            "pressureUnit=\"HPA\"/></Units><Surfaces><Surface name=\"S\"><SourceData>" +
                            element + "</SourceData></Surface></Surfaces></LandXML>\n";
    Write("figures.xml", doc);
    int status = -1;
    last = tw::testing::RunTool("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                                    "/landxml/schema/LandXML-" + version + ".xsd' '" + Host("figures.xml") + "'",
                                &status);
    return status;
  }
  // What xmllint printed in the latest Validate call, shown when an expectation on its status
  // fails.
  std::string last;
};

TEST_F(LandXmlFigures, BreakLinesValidateAgainstLandXml10And12) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  // The ampersand in the code, and the angle brackets and quotes in the description below, would
  // break the XML if they were written unescaped.
  FEATURE_CONTROL* kerb = fcf.AddFeature(L"K&B");
  PNT p = Point(L"1", 0, 0, 1, L"K&B");
  figure_rec* f = figs->AddPoint(&p, 2332, kerb, nullptr, 0, 0);
  f->desc = L"<edge> \"north\"";
  Add(f, 2336, L"C", 5, 0);
  Add(f, 2332, L"2", 10, 0);
  Add(f, 2334, L"M", 15, 5);
  Add(f, 2332, L"3", 20, 0);
  FStream out;
  figs->WriteLandXml(out, f);
  const std::string xml = out.Bytes();
  EXPECT_NE(xml.find(">1 2 M 3</Chain>"), std::string::npos) << xml;  // centre left out
  EXPECT_NE(xml.find("code=\"K&amp;B\""), std::string::npos) << xml;
  // The same bytes are checked against both schemas, so the element must keep to what 1.0 and 1.2
  // both accept.
  EXPECT_EQ(Validate(xml, "1.0"), 0) << last;
  EXPECT_EQ(Validate(xml, "1.2"), 0) << last;
  // With PrefixCode the names are written as the point writer writes them.
  tw::jobdata::SetPrefixCodeSetting(1);
  FStream prefixed;
  figs->WriteLandXml(prefixed, f);
  // Point 1 carries the code K&B and becomes "K&B1", escaped in the file. The points added without
  // a code get NODESC in its place, so M becomes "NODESCM". The centre C is left out here too.
  EXPECT_NE(prefixed.Bytes().find(">K&amp;B1 NODESC2 NODESCM NODESC3</Chain>"), std::string::npos) << prefixed.Bytes();
  // The setting outlives the test, so it is put back for those that follow. The checks above are
  // EXPECTs, which do not return on failure, so this line is still reached.
  tw::jobdata::SetPrefixCodeSetting(0);
}

}  // namespace
}  // namespace figures_test
