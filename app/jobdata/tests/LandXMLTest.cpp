/*
 * Reads LandXML texts and sample files with the LandXML reader and checks the model that comes
 * out. Most tests fill a LandXMLModelFactory, after SetJobUnits where the file's units must be
 * compared with a job's, and then walk the factory's groups and members. Others read through
 * ProgramLandXMLFactory into an LXDocLQ and look at what toXml writes. The samples are also
 * counted by a separate Python script, so the expected numbers do not come from the reader under
 * test. The fixture starts the framework once for the suite, while the temporary device root and
 * the recorder of prompts are set up afresh for each test.
 */
#include "app/jobdata/LandXML.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/LandXMLFactory.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/jobdata/tests/JobDataFixture.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/FrameworkSession.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/Crds.h"
#include "tools/model/Alignment.h"
#include "tools/model/CalcServices.h"
#include "tools/model/CgPoint.h"
#include "tools/model/CgPoints.h"
#include "tools/model/Chain.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/Curve.h"
#include "tools/model/Definition.h"
#include "tools/model/FStream.h"
#include "tools/model/LXDoc.h"
#include "tools/model/Parcels.h"
#include "tools/model/PointType.h"
#include "tools/model/Spiral.h"
#include "tools/model/Surface.h"
#include "tools/model/Units.h"

namespace {

using tw::jobdata::LandXML;
using tw::jobdata::LandXMLModelFactory;

// Both paths end in a slash because file names are appended to them directly. They are narrow
// strings since the Python command line needs them so; the reader gets them through Wide.
const std::string kSamples = std::string(TW_SHARED_DATA_DIR) + "/landxml/samples/";
const std::string kSchema = std::string(TW_SHARED_DATA_DIR) + "/landxml/schema/";

// Widens byte by byte without decoding, which is right for plain ASCII paths only; a UTF-8 name
// would come out as several wrong characters.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Gives the factory's document the job units the file must match.
void SetJobUnits(LandXMLModelFactory& f, bool usFeet, const wchar_t* angular = L"decimal degrees") {
  // The Units object and the unit element below are made with new and handed on as pointers, so
  // nothing in this function deletes them.
  auto* units = new Units;
  // Names and values alternate and a null pointer ends the list, so a new attribute needs two
  // entries before that null. The angular word serves for angles and directions alike.
  const wchar_t* a[] = {L"linearUnit",
                        usFeet ? L"USSurveyFoot" : L"meter",
                        L"angularUnit",
                        angular,
                        L"directionUnit",
                        angular,
                        L"areaUnit",
                        usFeet ? L"squareFoot" : L"squareMeter",
                        L"volumeUnit",
                        usFeet ? L"cubicYard" : L"cubicMeter",
                        L"temperatureUnit",
                        usFeet ? L"fahrenheit" : L"celsius",
                        L"pressureUnit",
                        usFeet ? L"inchHG" : L"milliBars",
                        nullptr};
  // The element class has to go with the words in the list: Imperial for the foot set, Metric for
  // the metre set. The attributes are given to it before it becomes the selected unit.
  if (usFeet) {
    auto* s = new Imperial;
    s->OnStartElement(a);
    units->setSelectedUnits(s);
  } else {
    auto* s = new Metric;
    s->OnStartElement(a);
    units->setSelectedUnits(s);
  }
  // The reader compares a file with the units in this list, so this must run before the file is
  // loaded. Tests that skip the call have an empty list, and a file in metres is then read without
  // a refusal.
  f.Document().units().AddTail(units);
}

// What the model holds, counted the same way as the peer counts the file.
struct Counts {
  // The order of these fields in Text is the order in which the peer's script prints its six
  // numbers. The two are compared as strings, so a field added or moved here must be added or
  // moved in the script too.
  std::size_t points = 0, p = 0, f = 0, alignments = 0, elements = 0, surfaces = 0;
  std::string Text() const {
    std::ostringstream o;
    o << points << " " << p << " " << f << " " << alignments << " " << elements << " " << surfaces;
    return o.str();
  }
};

// Walks the model from the groups down: points sit directly in their group, while the elements of
// an alignment sit one level deeper, in its CoordGeom members.
Counts CountModel(const LandXMLModelFactory& f) {
  Counts c;
  for (Object* g : f.Groups(eCgPoints)) c.points += f.Members(g).size();
  for (Object* g : f.Groups(eAlignments)) {
    for (Object* a : f.Members(g)) {
      ++c.alignments;
      for (Object* cg : f.Members(a))
        if (cg->getType() == eCoordGeom) c.elements += f.Members(cg).size();
    }
  }
  for (Object* g : f.Groups(eSurfaces)) {
    for (Object* s : f.Members(g)) {
      ++c.surfaces;
      Definition* d = static_cast<Surface*>(s)->getDefinition();
      // A surface without a definition still counts as a surface; it just adds no points or faces.
      if (!d) continue;
      if (d->getPnts()) c.p += static_cast<std::size_t>(d->getPnts()->P().GetCount());
      // GetNextAssoc moves pos on by itself and sets it to null after the last entry, which ends
      // the loop.
      for (POSITION pos = d->faces().GetStartPosition(); pos;) {
        CString key;
        Faces* faces = nullptr;
        d->faces().GetNextAssoc(pos, key, faces);
        // A face record with fewer than three numbers stays in the list with size 0, so counting
        // list entries would give too many. The peer leaves out the same records by counting the
        // words of each F.
        for (POSITION fp = faces->Flist().GetHeadPosition(); fp;)
          if (faces->Flist().GetNext(fp)->GetSize() >= 3) ++c.f;
      }
    }
  }
  return c;
}

// The peer's count of the same file (python3-lxml), plus the first P's and CgPoint's numbers.
std::string PeerCounts(const std::string& file) {
  // Prints three lines: the six counts, the first P as its id and numbers, and the first CgPoint's
  // numbers, with "-" where there is none. Elements are matched by local name, so a namespace
  // makes no difference. Points go into a set of group and name, and P ids into a set per Pnts,
  // because the model keeps one record for a repeated name or id; an unnamed group is called
  // CgPoints, as in the model.
  static const char* kScript = R"PY(
import sys
from lxml import etree
t = etree.parse(sys.argv[1], etree.XMLParser(huge_tree=True))
def L(n, at=None): return (at if at is not None else t).xpath('.//*[local-name()="%s"]' % n)
pts = set()
for g in L('CgPoints'):
    for c in g.xpath('./*[local-name()="CgPoint"][@name]'):
        pts.add((g.get('name') or 'CgPoints', c.get('name')))
ps = sum(len(set(p.get('id') for p in pn.xpath('./*[local-name()="P"][@id]'))) for pn in L('Pnts'))
fs = sum(1 for f in L('F') if len((f.text or '').split()) >= 3)
el = sum(len(cg.xpath('./*[local-name()="Line" or local-name()="Curve" or local-name()="Spiral" or local-name()="Chain"]')) for cg in L('CoordGeom'))
print(len(pts), ps, fs, len(L('Alignment')), el, len(L('Surface')))
p = L('P')
print(p[0].get('id') + ' ' + ' '.join(p[0].text.split()) if p else '-')
c = L('CgPoint')
print(' '.join(c[0].text.split()) if c else '-')
)PY";
  const std::string script = (std::filesystem::temp_directory_path() / "tw_landxml_count.py").string();
  // The stream is a temporary, so it is closed at the end of this statement and the script is
  // complete on disk before Python starts.
  std::ofstream(script) << kScript;
  return tw::testing::RunTool("/usr/bin/python3 '" + script + "' '" + file + "'");
}

// Gives the tests a temporary device root for their files and a recorder of the messages the
// reader shows, so a test can demand that a load was silent or that a refusal was reported.
class LandXMLImport : public tw::testing::TempDeviceRoot {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // A failed ASSERT returns from this function, so TestApp below is not reached without a
    // running framework.
    ASSERT_TRUE(tw::testing::StartFramework(&error)) << error;
    TestApp();  // texts come through the application's resource library
  }
  void SetUp() override {
    TempDeviceRoot::SetUp();
    // The default answer is set before Start, so it is in place for the first prompt. TearDown
    // undoes the steps in reverse, stopping the recorder before the root goes.
    prompts.otherwise = 1;
    prompts.Start();
  }
  void TearDown() override {
    prompts.Stop();
    TempDeviceRoot::TearDown();
  }
  int ReadXml(LandXMLModelFactory& f, const std::string& xml) {
    // The reader lives for this call only, while the model stays in the factory. Calling twice
    // with one factory is therefore a second load into the same model, and a test that needs
    // LastError must make a reader of its own.
    LandXML reader(f);
    return reader.LoadBytes(xml.data(), xml.size());
  }
  // The same through the program's factory into a document of the program's own, which then
  // writes its point groups and parcels too.
  static int ReadIntoDocument(LXDocLQ& doc, const std::string& xml) {
    tw::jobdata::ProgramLandXMLFactory factory(&doc);
    LandXML reader(factory);
    // Messages are switched off here, so loads through this helper do not add to what the prompts
    // recorder holds. The factory and reader end with the call; what was read remains in doc for
    // toXml.
    reader.SetShowMessages(false);
    doc.setInclude(LXDocLQ::kIncCgPoints, 1);
    doc.setInclude(LXDocLQ::kIncParcels, 1);
    return reader.LoadBytes(xml.data(), xml.size());
  }
  // Returns null both when the group is missing and when it holds no point of that name. A
  // CgPoints element without a name is found as the group "CgPoints".
  static CgPoint* Point(LandXMLModelFactory& f, const wchar_t* group, const wchar_t* name) {
    Object* g = f.FindGroup(eCgPoints, group);
    if (!g) return nullptr;
    for (Object* p : f.Members(g))
      if (f.KeyOf(p) == CString(name)) return static_cast<CgPoint*>(p);
    return nullptr;
  }
  tw::testing::PromptKeys prompts;
};

// Each sample is read into a model of its own and held against the peer twice: by the six counts,
// and by the exact numbers of the first surface point and first CgPoint.
TEST_F(LandXMLImport, EverySampleImportsIntoAJobOfItsUnitsWithThePeersCountsAndDigits) {
  struct Sample {
    const char* file;
    bool usFeet;
    const wchar_t* angular;
  };
  // Each file is paired with the job units it is written in, since a different linear unit would
  // make Load refuse it. A new sample needs its own unit here.
  const Sample samples[] = {{"abrman_S1.xml", true, L"decimal degrees"},
                            {"abrman_S2.xml", true, L"decimal degrees"},
                            {"abrman_S3.xml", true, L"decimal degrees"},
                            {"abrman_S4.xml", true, L"decimal degrees"},
                            {"lutra_3D_modell_underlag_skyfall_20230915.xml", false, L"decimal degrees"},
                            {"lutra_Example_Clean.xml", false, L"decimal degrees"},
                            {"lutra_land_xml_empty_surface.xml", false, L"decimal degrees"},
                            {"mac999_landxml_road_cl_sample.xml", false, L"decimal degrees"},
                            {"tops_sample_landxml.xml", false, L"grads"}};
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    LandXMLModelFactory f;
    SetJobUnits(f, s.usFeet, s.angular);
    LandXML reader(f);
    ASSERT_EQ(reader.Load(Wide(kSamples + s.file).c_str()), 1) << reader.LastError().GetString();
    // The three lines are taken in the order the script prints them: counts, first P, first
    // CgPoint. If Python printed nothing, all three strings would be empty and the comparison of
    // counts would fail.
    std::istringstream peer(PeerCounts(kSamples + s.file));
    std::string counts, firstP, firstCg;
    std::getline(peer, counts);
    std::getline(peer, firstP);
    std::getline(peer, firstCg);
    EXPECT_EQ(CountModel(f).Text(), counts);
    // Coordinates are the file's digits, read as the peer reads them.
    if (firstP != "-") {
      // The peer's first P is the first in the file, so it is looked for in the first surface of
      // the first group. This holds as long as the first surface of a sample is the one with that
      // P.
      Object* surface = f.Members(f.Groups(eSurfaces).front()).front();
      ASSERT_NE(static_cast<Surface*>(surface)->getDefinition(), nullptr);
      LXPnts* pnts = static_cast<Surface*>(surface)->getDefinition()->getPnts();
      ASSERT_NE(pnts, nullptr);
      int id = 0;
      double n = 0, e = 0, z = 0, pn = 0, pe = 0, pz = 0;
      std::istringstream digits(firstP);
      // The peer's line starts with the id, as in "1 100.5 200.5 10", so the id is read off before
      // northing, easting and elevation.
      digits >> id >> n >> e >> z;
      ASSERT_TRUE(pnts->LookupP(id, &pn, &pe, &pz));
      // Compared for equality and not within a tolerance: both sides parse the same decimal
      // digits, so a correct reading gives the same double.
      EXPECT_EQ(pn, n);
      EXPECT_EQ(pe, e);
      EXPECT_EQ(pz, z);
    }
    if (firstCg != "-") {
      // The name is fixed to the first CgPoint of the sample that has any. Another sample with
      // CgPoints would come to this branch too and would need its own name here.
      CgPoint* p = Point(f, L"CgPoints", L"STAZLIB3");
      ASSERT_NE(p, nullptr);
      std::istringstream digits(firstCg);
      double n = 0, e = 0, z = 0;
      digits >> n >> e >> z;
      EXPECT_EQ(p->getNorthing(), n);
      EXPECT_EQ(p->getEasting(), e);
      EXPECT_EQ(p->getElevation(), z);
    }
    EXPECT_TRUE(prompts.Messages().empty());
  }
}

// A refusal has to return 0, give a text with the file's unit and the job's unit, and leave the
// model without points, alignments or surfaces.
TEST_F(LandXMLImport, AFileInOtherUnitsIsRefusedNamingBothAndTheJobStaysAsItWas) {
  struct Case {
    const char* file;
    bool jobFeet;
    const wchar_t* jobAngular;
    const wchar_t* fileWord;
    const wchar_t* jobWord;
  };
  // One case for each direction: a file in feet for a job in metres, and a file in metres for a
  // job in feet. The angular units agree, so the linear unit alone causes the refusal.
  const Case cases[] = {{"abrman_S1.xml", false, L"decimal degrees", L"USSurveyFoot", L"meter"},
                        {"mac999_landxml_road_cl_sample.xml", true, L"decimal degrees", L"meter", L"USSurveyFoot"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LandXMLModelFactory f;
    SetJobUnits(f, c.jobFeet, c.jobAngular);
    LandXML reader(f);
    EXPECT_EQ(reader.Load(Wide(kSamples + c.file).c_str()), 0);
    const std::wstring why = reader.LastError().GetString();
    EXPECT_NE(why.find(c.fileWord), std::wstring::npos) << why;
    EXPECT_NE(why.find(c.jobWord), std::wstring::npos) << why;
    // Not even an empty group may remain, so a refusal leaves nothing half read.
    for (LandXMLElemType t : {eCgPoints, eAlignments, eSurfaces}) EXPECT_TRUE(f.Groups(t).empty());
  }
  // One message for each of the two refused files; messages are left switched on in these readers.
  EXPECT_EQ(prompts.Messages().size(), 2u);
}

// Only the linear unit of the stored coordinates refuses a file; angles in other units are
// converted (below), and area, volume and the other units are not compared. Points in a file
// that names grads come in as they are.
TEST_F(LandXMLImport, OnlyUnitsThatChangeTheValuesReadRefuseAFile) {
  // These points go into each case, so an accepted file always has one point group to find and a
  // refused one shows that the group was held back.
  const std::string points =
      "<CgPoints><CgPoint name='1'>1000.0 2000.0 100.0</CgPoint><CgPoint name='2'>1100.0 2050.0 101.0</CgPoint>"
      "</CgPoints>";
  struct Case {
    const char* units;
    const char* body;
    int read;
    const wchar_t* word;  // named in the refusal
  } cases[] = {
      {"angularUnit='grads' directionUnit='grads' temperatureUnit='fahrenheit' pressureUnit='inHG'", "", 1, nullptr},
      {"angularUnit='grads'",
       "<Alignments><Alignment name='A' length='10' staStart='0'><CoordGeom><Line dir='50'><Start>0 0</Start><End>10 0"
       "</End></Line></CoordGeom></Alignment></Alignments>",
       1, nullptr},
      {"angularUnit='radians' directionUnit='radians'",
       "<Surfaces><Surface name='S'><Definition surfType='TIN'><Pnts><P id='1'>0 0 0</P></Pnts></Definition></Surface>"
       "</Surfaces>",
       1, nullptr},
      {"linearUnit='millimeter'", "", 0, L"millimeter"},
      {"areaUnit='hectare' volumeUnit='liter'", "", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    LandXMLModelFactory f;
    SetJobUnits(f, false);
    std::string units = c.units;
    // A case that is not about the linear unit gets the job's metre, so its result depends on the
    // other units alone. For example "angularUnit='grads'" becomes "angularUnit='grads'
    // linearUnit='meter'", while the millimeter case keeps its own word.
    if (units.find("linearUnit") == std::string::npos) units += " linearUnit='meter'";
    const std::string xml = std::string("<?xml version='1.0'?><LandXML><Units><Metric ") + units + "/></Units>" +
                            points + c.body + "</LandXML>";
    LandXML reader(f);
    EXPECT_EQ(reader.LoadBytes(xml.data(), xml.size()), c.read) << reader.LastError().str();
    if (c.read) {
      ASSERT_EQ(f.Groups(eCgPoints).size(), 1u);
    } else {
      // The word is null in the accepted cases, so it may be used in this branch only.
      EXPECT_NE(reader.LastError().str().find(c.word), std::wstring::npos) << reader.LastError().str();
      EXPECT_TRUE(f.Groups(eCgPoints).empty());
    }
  }
}

// Angles and directions in each of the schema's units come in as the job's decimal degrees (a
// line's direction, a curve's directions and delta, a spiral's directions and angle), while
// coordinates, lengths and radii stay as they are.
TEST_F(LandXMLImport, AnglesInEveryUnitOfTheSchemaComeInAsTheJobsDegrees) {
  constexpr double kPi = 3.14159265358979323846;
  // The expected angles, in the order of the values below. The fractions come from whole minutes
  // and seconds: 36 degrees 30 minutes 15 seconds is 36 + 30/60 + 15/3600 = 36.50416..., written
  // 36.3015 in dd.mm.ss, and 36.50416... / 0.9 = 40.56018... grads. The value "4.3" checks that a
  // missing last zero still means 30 minutes, so 4.5 degrees.
  const double degrees[6] = {45, 36.5041666666666667, 18.0083333333333333, 4.5, 27, 40.5};
  auto radians = [&](int i) {
    char text[40];
    // Seventeen significant digits are enough to bring a double back unchanged, so the text adds
    // no error of its own to the comparison.
    std::snprintf(text, sizeof text, "%.17g", degrees[i] * kPi / 180);
    return std::string(text);
  };
  struct Case {
    const char* unit;
    // Line dir; curve dirStart, delta, dirEnd; spiral dirStart, theta (dirEnd as the line's).
    std::string values[6];
  } cases[] = {
      {"decimal degrees", {"45", "36.5041666666666667", "18.0083333333333333", "4.5", "27", "40.5"}},
      {"grads", {"50", "40.5601851851851852", "20.0092592592592593", "5", "30", "45"}},
      {"radians", {radians(0), radians(1), radians(2), radians(3), radians(4), radians(5)}},
      {"decimal dd.mm.ss", {"45", "36.3015", "18.0030", "4.3", "27.0000", "40.30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const std::string unit = c.unit;
    const std::string xml =
        "<LandXML><Units><Metric linearUnit='meter' angularUnit='" + unit + "' directionUnit='" + unit +
        "'/></Units><Alignments><Alignment name='A' length='290' staStart='0'><CoordGeom>"
        "<Line dir='" +
        c.values[0] +
        "' length='10'><Start>0 0</Start><End>7.0710678 7.0710678</End></Line>"
        "<Curve rot='ccw' radius='400' length='200' dirStart='" +
        c.values[1] + "' delta='" + c.values[2] + "' dirEnd='" + c.values[3] +
        "'><Start>0 0</Start><Center>400 0</Center><End>0 400</End></Curve>"
        "<Spiral length='80' radiusStart='INF' radiusEnd='400' rot='ccw' spiType='clothoid' dirStart='" +
        c.values[4] + "' theta='" + c.values[5] + "' dirEnd='" + c.values[0] +
        "'><Start>0 0</Start><PI>40 0</PI><End>80 2</End></Spiral></CoordGeom></Alignment></Alignments>"
        "<CgPoints><CgPoint name='1'>1000 2000 100</CgPoint></CgPoints></LandXML>";
    LandXMLModelFactory f;
    SetJobUnits(f, false);
    ASSERT_EQ(ReadXml(f, xml), 1);
    ASSERT_EQ(f.Groups(eAlignments).size(), 1u);
    Object* alignment = f.Members(f.Groups(eAlignments).front()).front();
    std::vector<Object*> elements;
    // Collects the elements of the alignment's CoordGeom in file order. The casts below go by
    // position, so the line, curve and spiral must stay in that order in the text above.
    for (Object* g : f.Members(alignment))
      if (g->getType() == eCoordGeom)
        for (Object* e : f.Members(g)) elements.push_back(e);
    ASSERT_EQ(elements.size(), 3u);
    auto* line = static_cast<Line*>(elements[0]);
    auto* curve = static_cast<Curve*>(elements[1]);
    auto* spiral = static_cast<Spiral*>(elements[2]);
    // A small tolerance is allowed since converting from grads, radians or minutes and seconds
    // rounds in the last digits.
    EXPECT_NEAR(line->getDir(), degrees[0], 1e-11);
    EXPECT_NEAR(curve->getDirStart(), degrees[1], 1e-11);
    EXPECT_NEAR(curve->getDelta(), degrees[2], 1e-11);
    EXPECT_NEAR(curve->getDirEnd(), degrees[3], 1e-11);
    EXPECT_NEAR(spiral->getDirStart(), degrees[4], 1e-11);
    EXPECT_NEAR(spiral->getTheta(), degrees[5], 1e-11);
    EXPECT_NEAR(spiral->getDirEnd(), degrees[0], 1e-11);
    // Lengths, radii and coordinates are compared exactly, because a conversion applied to them by
    // mistake would change them in each unit but decimal degrees.
    EXPECT_EQ(curve->getRadius(), 400.0);
    EXPECT_EQ(curve->getLength(), 200.0);
    EXPECT_EQ(spiral->getLength(), 80.0);
    EXPECT_EQ(static_cast<PointType*>(curve->getCenter())->getNorthing(), 400.0);
    EXPECT_EQ(Point(f, L"CgPoints", L"1")->getEasting(), 2000.0);
    EXPECT_TRUE(prompts.Messages().empty());
  }
}

// The Units element is found wherever it stands: after the data, cut by the reader's blocks,
// in another letter case or with a prefix; a file without one is read with the job's units.
TEST_F(LandXMLImport, UnitsAreComparedWhereverTheFileHoldsThem) {
  std::string points = "<CgPoints>";
  // Enough points to put a good deal of data ahead of the Units element in the cases that place it
  // last.
  for (int i = 1; i <= 400; ++i) points += "<CgPoint name='" + std::to_string(i) + "'>1000.0 2000.0 100.0</CgPoint>";
  points += "</CgPoints>";
  // The job is in metres, so a result of 0 shows that this foot was found and compared, and a
  // result of 1 shows that no unit was found.
  const std::string foot = "<Imperial linearUnit='USSurveyFoot'/>";
  struct Case {
    const char* what;
    std::string xml;
    int read;
  };
  std::vector<Case> cases = {
      {"no Units element", "<LandXML>" + points + "</LandXML>", 1},
      {"Units after the points", "<LandXML>" + points + "<Units>" + foot + "</Units></LandXML>", 0},
      {"units in lower case", "<LandXML>" + points + "<units>" + foot + "</units></LandXML>", 0},
      {"a word Units only in a text", "<LandXML>" + points + "<Project desc='Units'/></LandXML>", 1},
  };
  // The start tag cut by the reader's block at each place.
  for (std::size_t at : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::string lead = "<LandXML>" + points;
    // The length of the text so far plus a Project element with an empty name, that is, all that
    // stands before Units except the padding.
    const std::size_t frame = lead.size() + std::string("<Project name=''/>").size();
    // The first block end beyond that length. With blocks of 1000 bytes and a frame of 2300, it
    // would be 3000.
    const std::size_t boundary = (frame / LandXML::kBlockSize + 1) * LandXML::kBlockSize;
    // The padding makes the lead end exactly "at" bytes before the boundary, so the first block
    // holds that many characters of the tag: with 1 just "<", with 6 "<Units". The subtraction is
    // unsigned, so the frame must end at least "at" bytes before the boundary.
    lead += "<Project name='" + std::string(boundary - at - frame, 'x') + "'/>";
    cases.push_back({"Units cut by a block", lead + "<Units>" + foot + "</Units></LandXML>", 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LandXMLModelFactory f;
    SetJobUnits(f, false);
    LandXML reader(f);
    EXPECT_EQ(reader.LoadBytes(c.xml.data(), c.xml.size()), c.read) << reader.LastError().str();
    EXPECT_EQ(f.Groups(eCgPoints).size(), c.read ? 1u : 0u);
  }
}

// One small file holds the odd cases together, and is then loaded a second time to show that
// repeating it changes nothing. No job units are set here.
TEST_F(LandXMLImport, BuilderEdgeCases) {
  LandXMLModelFactory f;
  const std::string xml =
      "<LandXML><Units><Metric linearUnit='meter'/></Units>"
      "<CgPoints name='G'><cgpoint NAME='1'>10 20 30</cgpoint><CgPoint name='1'>11 21</CgPoint>"
      "<Unknown><CgPoint>1 2</CgPoint></Unknown><CgPoint name='2'>1 2 3</CgPoint></CgPoints>"
      "<CgPoints name='G'><CgPoint name='3'>5 6 7</CgPoint></CgPoints>"
      "<Surfaces name='ignored'><Surface name='S'><Definition surfType='TIN'><Pnts>"
      "<P id='1'>1 2</P><P id='2'>3 4 5</P><P id='2'>6 7 8</P><P>9 9 9</P></Pnts>"
      "<Faces><F>1 2</F><F>1 2 2</F></Faces></Definition></Surface></Surfaces>"
      "<Alignments><Alignment name='A' length='10' staStart='0'><CoordGeom><Line><Start>0 0</Start>"
      "<End>10 0</End></Line></CoordGeom></Alignment></Alignments>"
      "<Parcels><Parcel name='P1'/></Parcels></LandXML>";
  ASSERT_EQ(ReadXml(f, xml), 1);
  // Names match without regard to case; the later point of a name replaces the earlier; a
  // point without a name is counted but not made; two groups of one name are one group.
  ASSERT_EQ(f.Groups(eCgPoints).size(), 1u);
  std::vector<Object*> points = f.Members(f.Groups(eCgPoints).front());
  // The names are 1, 2 and 3: the second "1" took the place of the first, and "3" came in from the
  // second group G. Point 2 shows that reading goes on in the group after the unknown element.
  ASSERT_EQ(points.size(), 3u);
  CgPoint* one = Point(f, L"G", L"1");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->getNorthing(), 11.0);
  // The replaced point had elevation 30 and the new one gives none. An undefined value here shows
  // that the old elevation is not carried over.
  EXPECT_FALSE(IsDefinedValue(one->getElevation()));
  // The Units element is skipped: the document is loaded already.
  EXPECT_TRUE(f.Document().units().IsEmpty());
  // Surfaces always go to one group; P of two numbers has no elevation; the later P of an id
  // replaces the earlier; an F of two numbers adds nothing.
  ASSERT_NE(f.FindGroup(eSurfaces, L"LandXML Surfaces"), nullptr);
  auto* s = static_cast<Surface*>(f.Members(f.FindGroup(eSurfaces, L"LandXML Surfaces")).front());
  LXPnts* pnts = s->getDefinition()->getPnts();
  // Four P elements leave two points: the repeated id 2 is held once, and the P without an id is
  // not kept.
  EXPECT_EQ(pnts->P().GetCount(), 2);
  double n = 0, e = 0, z = 0;
  ASSERT_TRUE(pnts->LookupP(1, &n, &e, &z));
  EXPECT_FALSE(IsDefinedValue(z));
  ASSERT_TRUE(pnts->LookupP(2, &n, &e, &z));
  EXPECT_EQ(n, 6.0);
  Faces* faces = nullptr;
  // A Faces element without a name is filed under a text from the resource library, which is why
  // the suite needs the application's resources.
  ASSERT_TRUE(s->getDefinition()->faces().Lookup(CLoadStr(27868), faces));
  // Both F elements have an entry, but the one with two numbers is empty. Code that counts faces
  // therefore has to look at the size of each entry.
  ASSERT_EQ(faces->Flist().GetCount(), 2);
  EXPECT_EQ(faces->Flist().GetHead()->GetSize(), 0);
  // A Start inside a Line inside the alignment's CoordGeom is the line's.
  auto* al = static_cast<Alignment*>(f.Members(f.Groups(eAlignments).front()).front());
  EXPECT_EQ(al->getStart(), nullptr);
  auto* line = static_cast<Line*>(f.Members(f.Members(al).front()).front());
  ASSERT_NE(line->getStart(), nullptr);
  // The first number of a position is the northing and the second the easting, so "10 0" lies ten
  // units north.
  EXPECT_EQ(line->getEnd()->getEasting(), 0.0);
  EXPECT_EQ(line->getEnd()->getNorthing(), 10.0);
  // A new parcel has a centre, empty.
  auto* parcel = static_cast<Parcel*>(f.Members(f.Groups(eParcels).front()).front());
  ASSERT_NE(parcel->getCenter(), nullptr);
  EXPECT_FALSE(IsDefinedValue(parcel->getCenter()->getNorthing()));

  // A second load of the same file adds nothing (below loaded elements, and no second parcel).
  const std::string before = CountModel(f).Text();
  ASSERT_EQ(ReadXml(f, xml), 1);
  EXPECT_EQ(CountModel(f).Text(), before);
  EXPECT_EQ(f.Members(f.Groups(eCgPoints).front()).size(), 3u);
  EXPECT_EQ(f.Members(f.Groups(eParcels).front()).size(), 1u);

  // Units are read into a document that is not loaded yet.
  LandXMLModelFactory fresh;
  // Clears the loaded state of the new document. Without this the Units element would be skipped,
  // as it was in the first part of the test.
  fresh.Document().resetCache();
  ASSERT_EQ(ReadXml(fresh, "<LandXML><Units><Metric linearUnit='meter'/></Units></LandXML>"), 1);
  ASSERT_EQ(fresh.Document().units().GetCount(), 1);
  EXPECT_EQ(fresh.Document().units().GetHead()->getLinearText(), CString(L"m"));
}

// Numbers that are no position ("nan", "inf", beyond a double) leave a point, a surface vertex
// or a line's end without one: they never reach the drawing or the job as coordinates.
TEST_F(LandXMLImport, CoordinatesThatAreNotNumbersAreNoPosition) {
  LandXMLModelFactory f;
  const std::string xml =
      "<LandXML><CgPoints name='G'><CgPoint name='1'>nan 20 30</CgPoint><CgPoint name='2'>10 -inf 30</CgPoint>"
      "<CgPoint name='3'>10 20 NaN</CgPoint><CgPoint name='4'>1e999 20 30</CgPoint><CgPoint name='5'>10 20 30"
      "</CgPoint></CgPoints>"
      "<Surfaces><Surface name='S'><Definition surfType='TIN'><Pnts><P id='1'>nan nan 5</P><P id='2'>3 4 inf</P>"
      "</Pnts></Definition></Surface></Surfaces>"
      "<Alignments><Alignment name='A' length='10' staStart='0'><CoordGeom><Line><Start>0 0</Start>"
      "<End>nan 0</End></Line></CoordGeom></Alignment></Alignments></LandXML>";
  ASSERT_EQ(ReadXml(f, xml), 1);
  // Point 1 has a northing that is no number, 2 an infinite easting, and 4 a northing too large
  // for a double.
  for (const wchar_t* name : {L"1", L"2", L"4"}) {
    CgPoint* p = Point(f, L"G", name);
    if (!p) continue;  // not made at all is as good
    EXPECT_FALSE(IsDefinedValue(p->getNorthing()) && IsDefinedValue(p->getEasting())) << static_cast<char>(*name);
    // The value that stands for "undefined" is itself finite, so both checks are needed: the
    // position must not count as defined, and no NaN or infinity may be stored in it.
    EXPECT_TRUE(std::isfinite(p->getNorthing()) && std::isfinite(p->getEasting())) << static_cast<char>(*name);
  }
  CgPoint* three = Point(f, L"G", L"3");
  ASSERT_NE(three, nullptr);
  // A bad elevation costs the point its elevation only; northing and easting are kept.
  EXPECT_EQ(three->getNorthing(), 10.0);
  EXPECT_FALSE(IsDefinedValue(three->getElevation()));
  EXPECT_TRUE(std::isfinite(three->getElevation()));
  auto* s = static_cast<Surface*>(f.Members(f.FindGroup(eSurfaces, L"LandXML Surfaces")).front());
  LXPnts* pnts = s->getDefinition()->getPnts();
  double n = 0, e = 0, z = 0;
  // Surface point 1 may be absent or present without a position, so it is checked only if found.
  // Point 2 has a good northing and easting and must be there.
  if (pnts->LookupP(1, &n, &e, &z)) EXPECT_TRUE(std::isfinite(n) && std::isfinite(e) && !IsDefinedValue(n));
  ASSERT_TRUE(pnts->LookupP(2, &n, &e, &z));
  EXPECT_EQ(n, 3.0);
  EXPECT_TRUE(std::isfinite(z) && !IsDefinedValue(z));
  auto* al = static_cast<Alignment*>(f.Members(f.Groups(eAlignments).front()).front());
  auto* line = static_cast<Line*>(f.Members(f.Members(al).front()).front());
  ASSERT_NE(line->getEnd(), nullptr);
  EXPECT_TRUE(std::isfinite(line->getEnd()->getNorthing()));
}

// Checks the two places where a text can be broken: between the pieces the parser hands over, and
// at the end of a block read from a file.
TEST_F(LandXMLImport, TextsAreKeptWholeAndBlocksEndRight) {
  // A chain of 10,000 names (about 49,000 characters, more than one parser piece).
  std::string names;
  for (int i = 1; i <= 10000; ++i) names += std::to_string(i) + " ";
  LandXMLModelFactory f;
  ASSERT_EQ(ReadXml(f, "<LandXML><Alignments><Alignment name='A'><CoordGeom><Chain>" + names +
                           "</Chain></CoordGeom></Alignment></Alignments></LandXML>"),
            1);
  auto* al = f.Members(f.Groups(eAlignments).front()).front();
  auto* chain = static_cast<Chain*>(f.Members(f.Members(al).front()).front());
  // A name split between two pieces would give one entry too many, and a lost piece too few. The
  // last name shows that the end of the text arrived as well.
  ASSERT_EQ(chain->getList().GetCount(), 10000);
  EXPECT_EQ(chain->getList().GetTail(), CString(L"10000"));

  // A file of exactly one block, then an empty last block; and one byte more or less.
  for (std::size_t size : {LandXML::kBlockSize - 1, LandXML::kBlockSize, LandXML::kBlockSize + 1}) {
    std::string xml = "<LandXML><CgPoints name='G'><CgPoint name='7'>1 2 3</CgPoint></CgPoints>";
    const std::string end = "</LandXML>";
    // Pads with a comment to reach the exact size. The 7 is the length of the comment's own marks,
    // four characters to open and three to close.
    xml += "<!--" + std::string(size - xml.size() - end.size() - 7, 'x') + "-->" + end;
    ASSERT_EQ(xml.size(), size);
    // This goes through a real file and Import rather than LoadBytes. The name given to Write and
    // the path beginning with a backslash lead to the same file under the temporary root.
    Write("block.xml", xml);
    LandXMLModelFactory g;
    LandXML reader(g);
    EXPECT_EQ(reader.Import(L"\\block.xml"), 1) << size << reader.LastError().GetString();
    EXPECT_NE(Point(g, L"G", L"7"), nullptr) << size;
  }
}

// A surface's records read as their whole element texts read, whatever pieces the parser hands
// them in: entities, comments, characters beyond ASCII, exponents, ids that are no ids, and a
// text that a block end cuts in two.
TEST_F(LandXMLImport, SurfaceRecordsReadAsTheirWholeTexts) {
  struct Record {
    const char* xml;
    const wchar_t* text;
  };
  // Each pair is the raw XML and the text it stands for: "1&#x35;.5" means 15.5, and a comment
  // inside a number does not split it, so "1<!-- x -->2.5" means 12.5. The literal with the
  // no-break space is in two parts because the digits after it would otherwise be taken into the
  // hex escape.
  const Record points[] = {{"5000002.125 400000.5 100.25", L"5000002.125 400000.5 100.25"},
                           {"1&#x35;.5 2&amp;3 4", L"15.5 2&3 4"},
                           {"1<!-- x -->2.5 3 4", L"12.5 3 4"},
                           {"1.5e3 -2E-2 +7", L"1.5e3 -2E-2 +7"},
                           {"10\xC2\xA0"
                            "20 30",
                            L"10\u00A020 30"},
                           {"\xC3\xA9 1 2", L"\u00E9 1 2"},
                           {" \n\t1 2 -99999", L" \n\t1 2 -99999"},
                           {"123456789012345678 0.1000000000000000055511151231257827 3",
                            L"123456789012345678 0.1000000000000000055511151231257827 3"},
                           {"7 8 9x", L"7 8 9x"},
                           {"0.000000000000000000000001 -0 .5", L"0.000000000000000000000001 -0 .5"}};
  // The last cases test what counts as an id: a fraction, a value of 2 to the power 32, which does
  // not fit in 32 bits, a no-break space after the digit, and an exponent.
  const Record faces[] = {{"1 2 3", L"1 2 3"},
                          {"1 2 3 4", L"1 2 3 4"},
                          {"1&#32;2 3", L"1 2 3"},
                          {"1.5 2 3", L"1.5 2 3"},
                          {"1 2", L"1 2"},
                          {"4294967296 1 2", L"4294967296 1 2"},
                          {"1\xC2\xA0 2 3", L"1\u00A0 2 3"},
                          {"3 2 1e0", L"3 2 1e0"}};
  const std::string head = "<LandXML><Surfaces><Surface name='S'><Definition surfType='TIN'><Pnts>";
  // Without padding, and with the first record's text cut by the first block's end.
  for (std::size_t pad : {std::size_t{0}, LandXML::kBlockSize - head.size() - 7 - 17 - 12}) {
    // With padding, the first P tag begins 29 bytes before the block end (17 + 12) and takes 10
    // bytes itself, so 19 characters of its text fit. The first block then ends after "5000002.125
    // 400000." and the next begins with "5 100.25", which cuts the easting in two.
    std::string xml = head + (pad ? "<!--" + std::string(pad, 'x') + "-->" : "");
    for (std::size_t i = 0; i < std::size(points); ++i)
      xml += "<P id='" + std::to_string(i + 1) + "'>" + points[i].xml + "</P>\n";
    xml += "</Pnts><Faces>";
    for (const Record& r : faces) xml += std::string("<F>") + r.xml + "</F>\n";
    xml += "</Faces></Definition></Surface></Surfaces></LandXML>";
    if (pad) {
      // The 10 is the length of the tag searched for, so this is where the text starts. The two
      // assertions make sure the cut still falls inside the text if the head or the first record
      // is changed.
      const std::size_t text = xml.find("<P id='1'>") + 10;
      ASSERT_LT(text, LandXML::kBlockSize);
      ASSERT_GT(text + std::strlen(points[0].xml), LandXML::kBlockSize);
    }
    LandXMLModelFactory f;
    ASSERT_EQ(ReadXml(f, xml), 1);
    auto* s = static_cast<Surface*>(f.Members(f.FindGroup(eSurfaces, L"LandXML Surfaces")).front());
    LXPnts* pnts = s->getDefinition()->getPnts();
    ASSERT_EQ(pnts->P().GetCount(), static_cast<int>(std::size(points)));
    // Compares bit patterns, since == would take -0 and 0 as the same and would never find a NaN
    // equal to itself. One of the records has -0 as its easting.
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (std::size_t i = 0; i < std::size(points); ++i) {
      LXP* got = nullptr;
      ASSERT_TRUE(pnts->P().Lookup(static_cast<std::uint32_t>(i + 1), got));
      // The expected values come from giving the whole text to the record class in one call. The
      // test thus demands that reading in pieces agrees with reading at once, and does not fix by
      // hand what an odd text should give.
      LXP want;
      std::wstring text = points[i].text;
      want.OnEndElement(text.data());
      EXPECT_EQ(bits(got->getNorthing()), bits(want.getNorthing())) << pad << " P " << i + 1;
      EXPECT_EQ(bits(got->getEasting()), bits(want.getEasting())) << pad << " P " << i + 1;
      EXPECT_EQ(bits(got->getElevation()), bits(want.getElevation())) << pad << " P " << i + 1;
    }
    Faces* list = nullptr;
    ASSERT_TRUE(s->getDefinition()->faces().Lookup(CLoadStr(27868), list));
    // Records that yield no face still take a place in the list, so the list and the table can be
    // walked side by side.
    ASSERT_EQ(list->Flist().GetCount(), static_cast<int>(std::size(faces)));
    POSITION pos = list->Flist().GetHeadPosition();
    for (const Record& r : faces) {
      const F* got = list->Flist().GetNext(pos);
      F want;
      want.Parse(r.text);
      // An ASSERT, because the loop below reads as many entries from got as want has.
      ASSERT_EQ(got->GetSize(), want.GetSize()) << r.xml;
      for (int k = 0; k < want.GetSize(); ++k) EXPECT_EQ(got->GetAt(k), want.GetAt(k)) << r.xml;
    }
  }
  // The first record reads as a position of its own (the fixture above is no empty check).
  LXP first;
  std::wstring text = points[0].text;
  first.OnEndElement(text.data());
  EXPECT_EQ(first.getNorthing(), 5000002.125);
}

// The same point, with accented letters, a degree sign and a euro sign, is read in several
// encodings and must give the same name and description each time.
TEST_F(LandXMLImport, EncodingsAreHonouredAndTextsComeBackUnchanged) {
  const std::wstring name = L"P\u00e9", desc = L"caf\u00e9 & 10\u00b0 \u20ac";
  const std::string utf8Body =
      "<LandXML><CgPoints name='G'><CgPoint name='P\xC3\xA9' desc='caf\xC3\xA9 &amp; 10\xC2\xB0 "
      "\xE2\x82\xAC'>1 2 3</CgPoint></CgPoints></LandXML>";
  // In windows-1252 the euro sign is the byte 0x80.
  const std::string ansiBody =
      "<LandXML><CgPoints name='G'><CgPoint name='P\xE9' desc='caf\xE9 &amp; 10\xB0 \x80'>1 2 "
      "3</CgPoint></CgPoints></LandXML>";
  // ISO-8859-1 has no euro sign, so it is written as the character reference 8364, its Unicode
  // number.
  const std::string latin1Body =
      "<LandXML><CgPoints name='G'><CgPoint name='P\xE9' desc='caf\xE9 &amp; 10\xB0 &#8364;'>1 2 "
      "3</CgPoint></CgPoints></LandXML>";
  // FF FE is the byte-order mark of little-endian UTF-16, so the loop below writes the low byte of
  // each character first. The characters used all fit in one 16-bit unit, and no surrogate pairs
  // are needed.
  std::string utf16 = "\xFF\xFE";
  for (wchar_t c : std::wstring(L"<?xml version='1.0' encoding='UTF-16'?><LandXML><CgPoints name='G'><CgPoint name='") +
                       name + L"' desc='caf\u00e9 &amp; 10\u00b0 \u20ac'>1 2 3</CgPoint></CgPoints></LandXML>") {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>((c >> 8) & 0xFF);
  }
  const std::pair<const char*, std::string> cases[] = {
      {"declared UTF-8", "<?xml version='1.0' encoding='UTF-8'?>" + utf8Body},
      {"undeclared UTF-8", utf8Body},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8Body},
      {"declared windows-1252", "<?xml version='1.0' encoding='windows-1252'?>" + ansiBody},
      {"undeclared, not UTF-8: the code page", ansiBody},
      {"declared ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?>" + latin1Body},
      {"UTF-16 with a byte-order mark", utf16},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    LandXMLModelFactory f;
    LandXML reader(f);
    ASSERT_EQ(reader.LoadBytes(bytes.data(), bytes.size()), 1) << reader.LastError().GetString();
    CgPoint* p = Point(f, L"G", name.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::wstring(p->getDesc().GetString()), desc);
  }
  // A file the program's writer writes (in its default code page) reads back the same.
  {
    LXDocLQ doc;
    ASSERT_EQ(ReadIntoDocument(doc, utf8Body), 1);
    FStream out(Wide(Host("written.xml")).c_str());
    doc.toXml(out);
    // Close must succeed before the file is imported below, or the reader could find it
    // incomplete.
    ASSERT_TRUE(out.Close());
  }
  LandXMLModelFactory back;
  LandXML reader(back);
  ASSERT_EQ(reader.Import(Wide(Host("written.xml")).c_str()), 1) << reader.LastError().GetString();
  ASSERT_NE(Point(back, L"G", name.c_str()), nullptr);
  EXPECT_EQ(std::wstring(Point(back, L"G", name.c_str())->getDesc().GetString()), desc);
}

// Holds input that is cut off, refers to other files, expands beyond measure or has senseless
// numbers. Each case must end with the given result, an error text if that is 0, and no content of
// the other file in what the program writes.
TEST_F(LandXMLImport, BadInputIsReportedAndNeverReachesOtherFiles) {
  Write("secret.txt", "SECRET");
  struct Case {
    const char* what;
    std::string xml;
    int result;
  };
  // The truncated case must stay first, because it is used again by its index further down.
  // References to an outside file do not fail the load; they add nothing. In the expansion case b
  // to g each repeat the one before sixteen times, so g would stand for 16 to the power 6, or
  // 16,777,216, copies of a, and the load is expected to fail.
  const Case cases[] = {
      {"truncated", "<LandXML><CgPoints name='G'><CgPoint name='1'>1 2 3</CgPoint><CgPoint name='2'>4 5", 0},
      {"external entity",
       "<?xml version='1.0'?><!DOCTYPE LandXML [<!ENTITY s SYSTEM 'file://" + Host("secret.txt") +
           "'>]><LandXML><CgPoints name='G'><CgPoint name='1' desc='x'>1 2 3&s;</CgPoint></CgPoints></LandXML>",
       1},
      {"external DTD",
       "<?xml version='1.0'?><!DOCTYPE LandXML SYSTEM 'file://" + Host("secret.txt") +
           "'><LandXML><CgPoints name='G'><CgPoint name='1'>1 2 3</CgPoint></CgPoints></LandXML>",
       1},
      {"entity expansion",
       "<?xml version='1.0'?><!DOCTYPE LandXML [<!ENTITY a "
       "'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
       "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c "
       "'&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
       "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e "
       "'&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
       "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'><!ENTITY g "
       "'&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>]>"
       "<LandXML><CgPoints name='G'><CgPoint name='1' desc='&g;'>1 2 3</CgPoint></CgPoints></LandXML>",
       0},
      {"numbers that do not parse, huge ids, wrong places",
       "<LandXML><CgPoint name='0'>1 2</CgPoint><P id='1'>1 2</P><F>1 2 3</F><Start>1 1</Start>"
       "<CgPoints name='G'><CgPoint name='1'>north east</CgPoint><CgPoint name='2'>1e999 -1e999 "
       "nan</CgPoint></CgPoints>"
       "<Surfaces><Surface name='S'><Definition><Pnts><P id='99999999999999'>1 2 3</P><P id='-4'>1 2 3</P></Pnts>"
       "<Faces><F>1 2 4294967296</F><F>-1 -2 -3</F></Faces></Definition></Surface></Surfaces>"
       "<Alignments><Alignment><CoordGeom><Curve radius='x'><End>1</End></Curve></CoordGeom></Alignment></Alignments>"
       "</LandXML>",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LandXMLModelFactory f;
    LandXML reader(f);
    EXPECT_EQ(reader.LoadBytes(c.xml.data(), c.xml.size()), c.result) << reader.LastError().GetString();
    if (c.result == 0) { EXPECT_FALSE(reader.LastError().IsEmpty()); }
    // Nor does what the program's document writes of them.
    LXDocLQ doc;
    // The result is not checked here, since some cases fail and others succeed. What matters is
    // the text written afterwards from whatever was read.
    ReadIntoDocument(doc, c.xml);
    // A stream made without a path gives its output back through Bytes, so no file is needed.
    FStream out;
    doc.toXml(out);
    EXPECT_EQ(out.Bytes().find("SECRET"), std::string::npos);
  }
  // Numbers far beyond any survey are written whole (a writer once overran its buffer).
  {
    LXDocLQ doc;
    ASSERT_EQ(ReadIntoDocument(doc,
                               "<LandXML><Alignments><Alignment name='A' length='1e300' staStart='-1e308'>"
                               "<CoordGeom/></Alignment></Alignments></LandXML>"),
              1);
    FStream out;
    doc.toXml(out);
    const std::string& xml = out.Bytes();
    const std::size_t at = xml.find("length=\"");
    ASSERT_NE(at, std::string::npos);
    // Takes the attribute's value: 8 is the length of the attribute name with its equals sign and
    // opening quote, and the value runs up to the next quote.
    const std::string length = xml.substr(at + 8, xml.find('"', at + 8) - at - 8);
    // 1e300 has 301 digits before the decimal point, and ten more characters follow them. A
    // shorter text would mean the number was cut.
    EXPECT_EQ(length.size(), 301u + 10u) << length;
    EXPECT_NE(xml.find("staStart=\"-1"), std::string::npos);
  }
  // What came before a syntax error stays.
  LandXMLModelFactory f;
  LandXML reader(f);
  const std::string truncated = cases[0].xml;
  EXPECT_EQ(reader.LoadBytes(truncated.data(), truncated.size()), 0);
  EXPECT_NE(reader.ErrorLine(), 0);
  // Point 1 was closed before the text broke off inside point 2, so it is in the model although
  // the load returned 0.
  EXPECT_NE(Point(f, L"G", L"1"), nullptr);
  // A file that cannot be opened names its path.
  EXPECT_EQ(reader.Import(L"\\no\\such.xml"), 0);
  EXPECT_NE(std::wstring(reader.LastError().GetString()).find(L"such.xml"), std::wstring::npos)
      << reader.LastError().GetString();
}

// Checks the geometry against itself: going the full length of an element from its start must lead
// to the end point the file gives for it.
TEST_F(LandXMLImport, EachElementOfTheSampleAlignmentEndsAtItsEndPoint) {
  tw::model::CalcLibServices calc;
  // The services are set for the whole program and point to a local object, so they are taken back
  // to null at the end of the test, before calc goes out of scope.
  tw::model::SetCalcServices(&calc);
  LandXMLModelFactory f;
  LandXML reader(f);
  ASSERT_EQ(reader.Load(Wide(kSamples + "mac999_landxml_road_cl_sample.xml").c_str()), 1);
  auto* al = static_cast<Alignment*>(f.Members(f.Groups(eAlignments).front()).front());
  EXPECT_EQ(al->getName(), CString(L"Main Road CL"));
  // The first member of this alignment is its CoordGeom, and the members of that are the elements
  // in file order.
  std::vector<Object*> elements = f.Members(f.Members(al).front());
  ASSERT_EQ(elements.size(), 5u);
  // The order of a road curve with transitions: straight, spiral, arc, spiral, straight. The casts
  // below go by this table.
  const LandXMLElemType kinds[] = {eLine, eSpiral, eCurve, eSpiral, eLine};
  for (std::size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(elements[i]->getType(), kinds[i]);
    auto* geom = static_cast<CoordGeomType*>(elements[i]);
    PointType* end = nullptr;
    if (kinds[i] == eLine) end = static_cast<Line*>(geom)->getEnd();
    else if (kinds[i] == eCurve) end = static_cast<Curve*>(geom)->getEnd();
    else end = static_cast<Spiral*>(geom)->getEnd();
    ASSERT_NE(end, nullptr);
    PNT at;
    crds_initPnt(&at);
    if (kinds[i] == eLine) {
      // A line: its start, carried along its direction (degrees from north) by its length.
      auto* line = static_cast<Line*>(geom);
      // Directions run clockwise from north, so the sine gives the easting and the cosine the
      // northing. A line of length 10 with direction 90 ends 10 units east of its start.
      const double dir = line->getDir() * M_PI / 180.0;
      at.E = line->getStart()->getEasting() + std::sin(dir) * line->getLength();
      at.N = line->getStart()->getNorthing() + std::cos(dir) * line->getLength();
    } else {
      // Offset 0 stays on the element itself, and its full length as the distance leads to its far
      // end.
      ASSERT_TRUE(geom->getPntAtDistanceOffset(&at, geom->getLength(), 0.0));
    }
    // The sample is in metres, so the calculated and given ends may differ by a millimetre at
    // most.
    EXPECT_NEAR(at.E, end->getEasting(), 0.001);
    EXPECT_NEAR(at.N, end->getNorthing(), 0.001);
  }
  tw::model::SetCalcServices(nullptr);
}

}  // namespace
