// The program's LandXML import: files read into the job's document through the job model's
// own classes, saved by the document, validated by xmllint against the published schema and
// read again; a surface's points are read when first needed and are written whole after
// they were dropped from memory.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "testing/Require.h"
#include "tools/model/Definition.h"
#include "tools/model/FStream.h"

using namespace jobdata_test;

namespace {

const std::string kSamples = std::string(TW_SHARED_DATA_DIR) + "/landxml/samples/";

std::string Written(Object* o) {
  FStream stream;
  o->toXml(stream);
  return stream.Bytes();
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ProgramImportTest : public JobModelTest {
 protected:
  void SetUp() override {
    JobModelTest::SetUp();
    doc().EnsureUnits();
  }
  std::string Validate(const std::string& path, int* status) {
    return RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                          "/landxml/schema/LandXML-1.0.xsd' '" + path + "'",
                      status);
  }
  // Empties the document as a job close does and opens it again in metres.
  void FreshDocument() {
    doc().Reset();
    doc().Init(1);
    doc().EnsureUnits();
  }
  static int Import(const std::string& path) { return tw::jobdata::ImportLandXmlFile(CString::FromUtf8(path), false); }
};

}  // namespace

TEST_F(ProgramImportTest, AnImportedAlignmentIsSavedValidAndReadBackUnchanged) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  ASSERT_EQ(Import(kSamples + "mac999_landxml_road_cl_sample.xml"), 1);
  auto* a = dynamic_cast<AlignmentLQ*>(doc().FindAlignment(L"Main Road CL"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->coordGeoms().First(), nullptr);
  const ObjectCollection& elements = a->coordGeoms().First()->GeomList();
  ASSERT_EQ(elements.GetCount(), 5);
  POSITION pos = elements.GetHeadPosition();
  EXPECT_NE(dynamic_cast<LineLQ*>(elements.GetNext(pos)), nullptr);
  EXPECT_NE(dynamic_cast<SpiralLQ*>(elements.GetNext(pos)), nullptr);
  EXPECT_NE(dynamic_cast<CurveLQ*>(elements.GetNext(pos)), nullptr);
  const std::string before = Written(&doc().alignments());
  // The file's digits: the first line's end, the arc's radius.
  EXPECT_NE(before.find("4759.80762114"), std::string::npos) << before;
  EXPECT_NE(before.find("name=\"Site 1\""), std::string::npos) << before;

  ASSERT_EQ(doc().Save(L"\\Job\\Job.xml", 1, 1, 0, 1, 1, 1), LXDocLQ::kSaved);
  const std::string path = Host("Job/Job.xml");
  int status = -1;
  const std::string out = Validate(path, &status);
  EXPECT_EQ(status, 0) << out;

  FreshDocument();
  ASSERT_EQ(doc().FindAlignment(L"Main Road CL"), nullptr);
  ASSERT_EQ(Import(path), 1);
  ASSERT_NE(dynamic_cast<AlignmentLQ*>(doc().FindAlignment(L"Main Road CL")), nullptr);
  EXPECT_EQ(Written(&doc().alignments()), before);
}

TEST_F(ProgramImportTest, EveryJointOfTheSampleRoadHasItsStationAndOffset) {
  ASSERT_EQ(Import(kSamples + "mac999_landxml_road_cl_sample.xml"), 1);
  auto* a = dynamic_cast<AlignmentLQ*>(doc().FindAlignment(L"Main Road CL"));
  ASSERT_NE(a, nullptr);
  // The ends and the four joints (line, spiral, arc, spiral, line), on and beside the road.
  for (double joint : {0.0, 300.0, 380.0, 580.0, 660.0, 960.0}) {
    for (double along : {-0.0005, 0.0, 0.0005}) {
      const double station = joint + along;
      for (double across : {0.0, 2.0, -2.0}) {
        PNT p;
        crds_initPnt(&p);
        if (!a->getPntAtStationOffset(&p, station, across, 0)) continue;
        for (int strict = 0; strict < 2; ++strict) {
          if (strict && (station < 0.0 || station > 960.0)) continue;
          double s = 0, o = 0;
          ASSERT_EQ(a->getStationOffset(&s, &o, &p, strict), 1) << station << " " << across << " strict " << strict;
          EXPECT_NEAR(s, station, 0.001) << station << " " << across << " strict " << strict;
          EXPECT_NEAR(o, across, 0.001) << station << " " << across << " strict " << strict;
        }
      }
    }
  }
}

TEST_F(ProgramImportTest, SurfacesAreReadWhenNeededAndWrittenWithAllTheirPointsAfterAnUnload) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  struct Case {
    const char* file;
    int lengthUnitGroup;  // the job's units: the file's own
    const wchar_t* surface;
    // The schema the written surfaces are checked against: faces marked invisible (the "i"
    // attribute of F) exist only from LandXML 1.2 on.
    const char* version;
  };
  const Case cases[] = {{"abrman_S1.xml", 4, L"00 - BLENDED_TOPO (FIRMATEK_COOPER_WEAVER_2024-03-13).001", "1.0"},
                        {"lutra_Example_Clean.xml", 1, L"A", "1.2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    tw::jobdata::GetModelSettings().lengthUnitGroup = c.lengthUnitGroup;
    FreshDocument();
    const std::string sample = kSamples + c.file;
    std::size_t filePoints = 0;
    {
      std::ifstream in(sample, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      filePoints = Count(text, "<P ");
    }
    ASSERT_GT(filePoints, 0u);
    ASSERT_EQ(Import(sample), 1);
    SurfacesLQ* group = doc().surfaces().Find(L"LandXML Surfaces");
    ASSERT_NE(group, nullptr);
    SurfaceLQ* surface = group->surfaces().Find(c.surface);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->getDefinition(), nullptr);
    // The import keeps the Definition's attributes; its points wait.
    EXPECT_EQ(surface->getDefinition()->getPnts(), nullptr);

    // Writing reads them from the file; after an unload it reads them again.
    std::string written;
    for (int round = 0; round < 2; ++round) {
      written = Written(group);
      EXPECT_FALSE(surface->WriteRefused()) << round;
      EXPECT_EQ(Count(written, "<P "), filePoints) << round;
      ASSERT_NE(surface->getDefinition()->getPnts(), nullptr);
      for (POSITION pos = group->surfaces().GetStartPosition(); pos;) {
        CString name;
        SurfaceLQ* each = nullptr;
        group->surfaces().GetNextAssoc(pos, name, each);
        each->CacheUnload();
      }
      EXPECT_EQ(surface->getDefinition()->getPnts(), nullptr);
    }

    // The surfaces as a file of their own validate and read back the same.
    const std::string ns = std::string("http://www.landxml.org/schema/LandXML-") + c.version;
    const std::string file = "<?xml version=\"1.0\"?>\n<LandXML xmlns=\"" + ns +
                             "\" date=\"2026-01-01\" time=\"00:00:00\" version=\"" + c.version + "\">" +
                             Written(&doc().units()) + written + "</LandXML>\n";
    Write("Job/Surfaces.xml", file);
    int status = -1;
    const std::string out =
        RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) + "/landxml/schema/LandXML-" +
                       c.version + ".xsd' '" + Host("Job/Surfaces.xml") + "'",
                   &status);
    EXPECT_EQ(status, 0) << out.substr(0, 2000);
    FreshDocument();
    ASSERT_EQ(Import(Host("Job/Surfaces.xml")), 1);
    SurfacesLQ* again = doc().surfaces().Find(L"LandXML Surfaces");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Written(again), written);
  }
}

TEST_F(ProgramImportTest, CrossSectionsAndGradeModelsComeInAsTheJobModelsOwnAndGoOutAgain) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  const std::string xml =
      "<?xml version=\"1.0\"?><LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" date=\"2026-01-01\" "
      "time=\"00:00:00\" version=\"1.0\"><Alignments name=\"Site\"><Alignment name=\"CL\" length=\"100\" "
      "staStart=\"0\"><CoordGeom><Line><Start>1000 2000</Start><End>1100 2000</End></Line></CoordGeom>"
      "<CrossSects><CrossSect sta=\"20\"><CrossSectSurf name=\"EG\"><PntList2D>-10 100 0 101 10 100</PntList2D>"
      "</CrossSectSurf></CrossSect><CrossSect sta=\"40\"><CrossSectSurf name=\"EG\"><PntList2D>-10 102 10 "
      "102</PntList2D></CrossSectSurf></CrossSect></CrossSects></Alignment></Alignments>"
      "<GradeModel name=\"GM\"><GradeSurface name=\"Road\" alignmentRef=\"CL\"><Zones side=\"left\">"
      "<Zone priority=\"1\" category=\"road surface\" staStart=\"0\" staEnd=\"100\" startWidth=\"3.5\" "
      "startVertValue=\"-2\" "
      "startVertType=\"slope\"/><Zone priority=\"2\" category=\"road shoulder\" staStart=\"0\" staEnd=\"100\" "
      "startWidth=\"1\" "
      "startVertValue=\"-4\" startVertType=\"slope\"/></Zones></GradeSurface></GradeModel>"
      "</LandXML>";
  Write("Job/In.xml", xml);
  ASSERT_EQ(Import(Host("Job/In.xml")), 1);
  auto* a = dynamic_cast<AlignmentLQ*>(doc().FindAlignment(L"CL"));
  ASSERT_NE(a, nullptr);
  const std::string sections = Written(a->crossSects());
  EXPECT_EQ(Count(sections, "<CrossSect "), 2u) << sections;
  EXPECT_EQ(Count(sections, "<PntList2D"), 2u) << sections;
  EXPECT_NE(sections.find("name=\"EG\""), std::string::npos) << sections;
  const std::string grade = Written(&doc().gradeModels());
  EXPECT_NE(grade.find("<GradeSurface"), std::string::npos) << grade;
  EXPECT_NE(grade.find("alignmentRef=\"CL\""), std::string::npos) << grade;
  EXPECT_EQ(Count(grade, "<Zone "), 2u) << grade;
  EXPECT_NE(grade.find("startWidth=\"3.50000000 \""), std::string::npos) << grade;

  ASSERT_EQ(doc().Save(L"\\Job\\Job.xml", 1, 0, 0, 0, 1, 0), LXDocLQ::kSaved);
  int status = -1;
  const std::string out = Validate(Host("Job/Job.xml"), &status);
  EXPECT_EQ(status, 0) << out;
  const std::string alignments = Written(&doc().alignments());
  FreshDocument();
  ASSERT_EQ(Import(Host("Job/Job.xml")), 1);
  EXPECT_EQ(Written(&doc().alignments()), alignments);
  EXPECT_EQ(Written(&doc().gradeModels()), grade);
  // A second read of the file (as for a surface's points) adds nothing.
  ASSERT_EQ(tw::jobdata::GetModelSeams().reader->Load(CString::FromUtf8(Host("Job/Job.xml")), doc()), 1);
  EXPECT_EQ(Written(&doc().alignments()), alignments);
  EXPECT_EQ(Written(&doc().gradeModels()), grade);
}

TEST_F(ProgramImportTest, ElementsWithoutWhatTheSchemaRequiresAreSavedValidOrLeftOutAndNamed) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  // As other programs write them: a curve and a spiral without their sense or kind, profile
  // curves without lengths, a nameless section surface, zones without a side or a vertical
  // type, and zone parts and a second grade surface lacking stations, values or an alignment.
  const std::string xml =
      "<?xml version=\"1.0\"?><LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" date=\"2026-01-01\" "
      "time=\"00:00:00\" version=\"1.0\"><Alignments name=\"Site\"><Alignment name=\"CL\" length=\"300\" "
      "staStart=\"0\"><CoordGeom><Line><Start>1000 2000</Start><End>1100 2000</End></Line>"
      "<Curve><Start>1100 2000</Start><Center>1100 2100</Center><End>1200 2100</End></Curve>"
      "<Spiral length=\"10\" radiusStart=\"INF\" radiusEnd=\"100\"><Start>1200 2100</Start><PI>1205 2100</PI>"
      "<End>1210 2100.2</End></Spiral></CoordGeom>"
      "<Profile name=\"P\"><ProfAlign name=\"FG\"><PVI>0 100</PVI><ParaCurve>50 101</ParaCurve>"
      "<CircCurve>100 102</CircCurve><PVI>150 100</PVI></ProfAlign></Profile>"
      "<CrossSects><CrossSect sta=\"20\"><CrossSectSurf><PntList2D>-10 100 0 101 10 100</PntList2D>"
      "</CrossSectSurf></CrossSect></CrossSects></Alignment></Alignments>"
      "<GradeModel name=\"GM\"><GradeSurface name=\"Road\" alignmentRef=\"CL\"><Zones><Zone priority=\"1\" "
      "staStart=\"0\" staEnd=\"100\" startWidth=\"3.5\" startVertValue=\"-0.07\"><ZoneWidth staStart=\"0\" "
      "startWidth=\"3\"/><ZoneSlope staStart=\"0\" staEnd=\"100\" endVertValue=\"-2\"/><ZoneCutFill/></Zone>"
      "<Zone priority=\"2\" category=\"road shoulder\" staStart=\"0\" startWidth=\"1\" startVertValue=\"-4\" "
      "startVertType=\"vertDistance\"/><Zone name=\"Verge\" category=\"ditch\" staStart=\"0\" startWidth=\"1\" "
      "startVertValue=\"-4\" startVertType=\"slope\"/></Zones></GradeSurface><GradeSurface name=\"Loose\"/>"
      "</GradeModel></LandXML>";
  Write("Job/In.xml", xml);
  ASSERT_EQ(Import(Host("Job/In.xml")), 1);
  const std::size_t notices = files.notices.size();
  ASSERT_EQ(doc().Save(L"\\Job\\Job.xml", 1, 0, 0, 0, 1, 0), LXDocLQ::kSaved);
  int status = -1;
  const std::string out = Validate(Host("Job/Job.xml"), &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(files.notices.size(), notices + 1);  // what was left out is named
  // The same elements satisfy the 1.2 schema as well.
  std::string saved = Read("Job/Job.xml");
  for (std::size_t at; (at = saved.find("LandXML-1.0")) != std::string::npos;) saved.replace(at, 11, "LandXML-1.2");
  Write("Job/Job12.xml", saved);
  const std::string out12 = RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                                           "/landxml/schema/LandXML-1.2.xsd' '" + Host("Job/Job12.xml") + "'",
                                       &status);
  EXPECT_EQ(status, 0) << out12;

  FStream grade;
  doc().gradeModels().toXml(grade);
  const std::string zones = grade.Bytes();
  EXPECT_EQ(grade.LeftOut(),
            (std::vector<std::wstring>{L"ZoneWidth (staEnd)", L"ZoneCutFill (staStart)", L"Zone \"Verge\" (priority)",
                                       L"GradeSurface \"Loose\" (alignmentRef)"}));
  // Written as the program computes with them: a vertical distance, the right side.
  EXPECT_NE(zones.find("<Zones side=\"right\">"), std::string::npos) << zones;
  EXPECT_NE(zones.find("category=\"road surface\" priority=\"1\""), std::string::npos) << zones;
  EXPECT_EQ(Count(zones, "VertType=\"vertical distance\""), 3u) << zones;  // the older word read too
  const std::string road = Written(&doc().alignments());
  EXPECT_NE(road.find("<Curve rot=\"ccw\">"), std::string::npos) << road;
  EXPECT_NE(road.find("rot=\"ccw\" spiType=\"clothoid\""), std::string::npos) << road;
  EXPECT_NE(road.find("<CircCurve length=\"0.00000000 \" radius=\"0.00000000 \">100.00000000 102.00000000"),
            std::string::npos)
      << road;
  EXPECT_NE(road.find("<CrossSectSurf name=\"\">"), std::string::npos) << road;

  // Read back, the file gives the same document again.
  FreshDocument();
  ASSERT_EQ(Import(Host("Job/Job.xml")), 1);
  EXPECT_EQ(Written(&doc().alignments()), road);
  EXPECT_EQ(Written(&doc().gradeModels()), zones);
}

TEST_F(ProgramImportTest, PointGroupsAndParcelsComeInAsTheJobModelsOwnAndGoOutAgain) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  const std::string xml =
      "<?xml version=\"1.0\"?><LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" date=\"2026-01-01\" "
      "time=\"00:00:00\" version=\"1.0\"><CgPoints name=\"Office\"><CgPoint name=\"A1\">100 200 10</CgPoint>"
      "<CgPoint name=\"A2\">110 210 11</CgPoint><CgPoint name=\"A1\">101 201 12</CgPoint></CgPoints>"
      "<Parcels name=\"Lots\"><Parcel name=\"Lot 1\" area=\"12.5\"><Center>105 205</Center><CoordGeom><Line>"
      "<Start>100 200</Start><End>110 200</End></Line></CoordGeom></Parcel></Parcels></LandXML>";
  Write("Job/In.xml", xml);
  ASSERT_EQ(Import(Host("Job/In.xml")), 1);
  CgPointsLQ* group = doc().cgPoints().Find(L"Office");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->pointMap().GetCount(), 2);
  // The later A1 replaced the earlier one.
  ASSERT_NE(group->pointMap().Find(L"A1"), nullptr);
  EXPECT_DOUBLE_EQ(group->pointMap().Find(L"A1")->getNorthing(), 101.0);
  ParcelsLQ* parcels = doc().parcels().Find(L"Lots");
  ASSERT_NE(parcels, nullptr);
  ParcelLQ* parcel = parcels->parcels().Find(L"Lot 1");
  ASSERT_NE(parcel, nullptr);
  ASSERT_NE(parcel->getCoordGeom(), nullptr);
  EXPECT_EQ(parcel->getCoordGeom()->GeomList().GetCount(), 1);

  const std::string points = Written(group);
  const std::string lots = Written(&doc().parcels());
  EXPECT_NE(points.find("101.00000000 201.00000000 12.00000000"), std::string::npos) << points;
  ASSERT_EQ(doc().Save(L"\\Job\\Job.xml", 0, 0, 0, 1, 0, 1), LXDocLQ::kSaved);
  int status = -1;
  const std::string out = Validate(Host("Job/Job.xml"), &status);
  EXPECT_EQ(status, 0) << out;
  FreshDocument();
  ASSERT_EQ(Import(Host("Job/Job.xml")), 1);
  ASSERT_NE(doc().cgPoints().Find(L"Office"), nullptr);
  EXPECT_EQ(Written(doc().cgPoints().Find(L"Office")), points);
  EXPECT_EQ(Written(&doc().parcels()), lots);
}

// A surface's source data comes in with its chains, a profile's vertices as the job model's own;
// surfaces of two files are each read again from their own file, and the document knows both
// files as sources of what it read.
TEST_F(ProgramImportTest, SourceDataProfilesAndTheSurfacesOfTwoFilesComeInWhole) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  auto file = [&](const char* surface, const char* chain, double shift) {
    char points[400];
    std::snprintf(points, sizeof points,
                  "<P id=\"1\">%.1f 0 1</P><P id=\"2\">%.1f 10 2</P><P id=\"3\">%.1f 0 3</P><P id=\"4\">%.1f 10 4</P>",
                  shift, shift, shift + 10, shift + 10);
    return std::string(
               "<?xml version=\"1.0\"?>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" "
               "date=\"2026-01-01\" time=\"00:00:00\" version=\"1.0\">") +
           Written(&doc().units()) + "<Alignments name=\"G\"><Alignment name=\"A" + surface +
           "\" length=\"100\" staStart=\"0\"><CoordGeom>"
           "<Line><Start>0 0</Start><End>100 0</End></Line></CoordGeom><Profile name=\"P1\"><ProfAlign name=\"PA\">"
           "<PVI>0 10</PVI><ParaCurve length=\"20\">50 12</ParaCurve><PVI>100 11</PVI></ProfAlign></Profile>"
           "</Alignment></Alignments><Surfaces><Surface name=\"" +
           surface + "\"><SourceData><Chain name=\"" + chain +
           "\">\n  1\n\t2 3\n</Chain></SourceData>"
           "<Definition surfType=\"TIN\"><Pnts>" +
           points + "</Pnts><Faces><F>1 2 3</F><F>2 4 3</F></Faces></Definition></Surface></Surfaces></LandXML>\n";
  };
  Write("Job/a.xml", file("SA", "BL1", 0.0));
  Write("Job/b.xml", file("SB", "BL2", 500.0));
  ASSERT_EQ(Import(Host("Job/a.xml")), 1);
  ASSERT_EQ(Import(Host("Job/b.xml")), 1);
  EXPECT_EQ(doc().SourceFiles().size(), 2u);
  EXPECT_TRUE(doc().IsSourceFile(CString::FromUtf8(Host("Job/a.xml"))));
  EXPECT_EQ(doc().SourceFile(), CString::FromUtf8(Host("Job/b.xml")));

  // The profile's vertices are the program's; its curves the model's.
  auto* a = dynamic_cast<AlignmentLQ*>(doc().FindAlignment(L"ASA"));
  ASSERT_NE(a, nullptr);
  Profile* profile = a->profiles().Find(L"P1");
  ASSERT_NE(profile, nullptr);
  ProfAlignLQ* pa = profile->profAligns().Find(L"PA");
  ASSERT_NE(pa, nullptr);
  ASSERT_EQ(pa->PVIElements().GetCount(), 3);
  POSITION pos = pa->PVIElements().GetHeadPosition();
  EXPECT_NE(dynamic_cast<PVILQ*>(pa->PVIElements().GetNext(pos)), nullptr);
  EXPECT_NE(dynamic_cast<ParaCurve*>(pa->PVIElements().GetNext(pos)), nullptr);
  EXPECT_NE(dynamic_cast<PVILQ*>(pa->PVIElements().GetNext(pos)), nullptr);

  SurfacesLQ* group = doc().surfaces().Find(L"LandXML Surfaces");
  ASSERT_NE(group, nullptr);
  SurfaceLQ* sa = group->surfaces().Find(L"SA");
  SurfaceLQ* sb = group->surfaces().Find(L"SB");
  ASSERT_TRUE(sa && sb);
  EXPECT_EQ(sa->SourceFile(), CString::FromUtf8(Host("Job/a.xml")));
  EXPECT_EQ(sb->SourceFile(), CString::FromUtf8(Host("Job/b.xml")));
  // The source chain, its pretty-printed names split at any white space.
  ASSERT_NE(sa->getSourceData(), nullptr);
  ChainLQ* chain = nullptr;
  ASSERT_TRUE(sa->getSourceData()->chains().Lookup(L"BL1", chain));
  ASSERT_EQ(chain->getList().GetCount(), 3);
  EXPECT_EQ(chain->getList().GetTail(), L"3");

  // Each surface's points come again from its own file, after an unload too.
  for (int round = 0; round < 2; ++round) {
    const std::string written = Written(group);
    EXPECT_FALSE(sa->WriteRefused());
    EXPECT_FALSE(sb->WriteRefused());
    EXPECT_EQ(Count(written, "<P "), 8u) << round;
    EXPECT_NE(written.find("<SourceData><Chain name=\"BL1\">1 2 3 </Chain></SourceData>"), std::string::npos)
        << written;
    EXPECT_NE(written.find("510.00000000"), std::string::npos) << written;
    sa->CacheUnload();
    sb->CacheUnload();
  }
  {
    Write("Job/Surfaces.xml",
          "<?xml version=\"1.0\"?>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" "
          "date=\"2026-01-01\" time=\"00:00:00\" version=\"1.0\">" +
              Written(&doc().units()) + Written(group) + "</LandXML>\n");
    int status = -1;
    const std::string out = Validate(Host("Job/Surfaces.xml"), &status);
    EXPECT_EQ(status, 0) << out;
  }
  // A job close forgets the files.
  FreshDocument();
  EXPECT_TRUE(doc().SourceFiles().empty());
}

namespace {

// Another program's file: Feature elements (its extension data) on the point group, the road,
// its geometry, line, profile and group, the surface and its definition, and the surface's
// source data with 13 break lines and a boundary.
std::string OfficeFile() {
  std::string breaklines;
  for (int i = 1; i <= 13; ++i)
    breaklines += "<Breakline name=\"BL" + std::to_string(i) + "\" brkType=\"standard\"><PntList3D>" +
                  std::to_string(i) + " 0 1 " + std::to_string(i) + " 10 2</PntList3D></Breakline>";
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" date="2026-01-01" time="00:00:00" version="1.2">
  <Units><Metric linearUnit="meter" areaUnit="squareMeter" volumeUnit="cubicMeter" temperatureUnit="celsius" pressureUnit="milliBars" angularUnit="decimal degrees" directionUnit="decimal degrees"/></Units>
  <Application name="Office Suite" version="7"/>
  <Alignments name="Site">
    <Alignment name="CL" length="100" staStart="0">
      <CoordGeom>
        <Line><Start>0 0</Start><End>100 0</End><Feature code="style"><Property label="layer" value="C-ROAD &amp; &lt;kerb&gt;"/></Feature></Line>
        <Feature code="geometry"><Property label="k" value="v"/></Feature>
      </CoordGeom>
      <Profile name="P"><ProfAlign name="FG"><PVI>0 10</PVI><PVI>100 11</PVI><Feature code="grade"/></ProfAlign><Feature code="profile"/></Profile>
      <Feature name="Alignment style" code="road"><Property label="design speed" value="50"/><Feature code="nested"><Property label="x" value="1"/></Feature></Feature>
    </Alignment>
    <Feature code="group"/>
  </Alignments>
  <CgPoints name="Control"><CgPoint name="C1">900 1900 99</CgPoint><Feature name="survey"><Property label="crew" value="A and B"/></Feature></CgPoints>
  <Surfaces>
    <Surface name="Ground">
      <SourceData>
        <Breaklines>)" +
         breaklines + R"(</Breaklines>
        <Boundaries><Boundary name="outer" bndType="outer" edgeTrim="true"><PntList2D>0 0 0 20 20 20 0 0</PntList2D></Boundary></Boundaries>
      </SourceData>
      <Definition surfType="TIN"><Pnts><P id="1">0 0 1</P><P id="2">0 10 2</P><P id="3">10 0 3</P></Pnts><Faces><F>1 2 3</F></Faces><Feature code="definition"/></Definition>
      <Feature code="surface"><Property label="style" value="Contours 1m"/></Feature>
    </Surface>
  </Surfaces>
</LandXML>
)";
}

// xmllint's verdict on a file of the program (which declares LandXML 1.0) against the 1.2
// schema, the namespace of the file it came from: "" when valid.
std::string Invalid12(const std::string& path) {
  int status = 0;
  const std::string out = RunCommand("sed 's/LandXML-1\\.0/LandXML-1.2/g' '" + path + "' | xmllint --noout --schema '" +
                                         std::string(TW_SHARED_DATA_DIR) + "/landxml/schema/LandXML-1.2.xsd' - 2>&1",
                                     &status);
  return status == 0 ? std::string() : out;
}

// The elements of a kind in a file, as lxml counts them.
std::string Kinds(const std::string& path) {
  return RunCommand(
      "/usr/bin/python3 -c \"import sys; from lxml import etree; t = etree.parse(sys.argv[1]); "
      "print(*[len(t.findall('.//{*}' + k)) for k in ('Feature', 'Property', 'Breakline', 'Boundary', "
      "'Surface', 'Definition')])\" '" +
      path + "'");
}

}  // namespace

// A file another program wrote, taken over as the job's: its Feature elements (with their
// Properties and nested Features, special characters and all) and its surface's break lines
// and boundary are written back where they stood, valid against the schema of the file; the
// job's own saves (which leave surfaces to their files) keep the Features of what they write.
TEST_F(ProgramImportTest, WhatAFileOfAnotherProgramHeldIsWrittenBackValid) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  Write("Job/Office.xml", OfficeFile());
  int status = -1;
  const std::string source = RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                                            "/landxml/schema/LandXML-1.2.xsd' '" + Host("Job/Office.xml") + "'",
                                        &status);
  ASSERT_EQ(status, 0) << source;
  EXPECT_EQ(Kinds(Host("Job/Office.xml")), "10 6 13 1 1 1\n");
  ASSERT_EQ(Import(Host("Job/Office.xml")), 1);

  ASSERT_EQ(doc().Export(L"\\Job\\Export.xml"), LXDocLQ::kSaved);
  EXPECT_EQ(Invalid12(Host("Job/Export.xml")), "");
  // (the export adds the job's figures as a surface of their own)
  EXPECT_EQ(Kinds(Host("Job/Export.xml")), "10 6 13 1 2 1\n");
  const std::string exported = [&] {
    std::ifstream in(Host("Job/Export.xml"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  EXPECT_NE(exported.find("value=\"C-ROAD &amp; &lt;kerb&gt;\""), std::string::npos) << exported;

  // The job's save: no surfaces, every Feature of the rest.
  files.layer = L"\\Job\\Office.xml";
  files.key = 2;  // take it over, and overwrite what the save leaves out
  ASSERT_EQ(doc().Save(CString(), 1, 0, 0, 1, 1, 1), LXDocLQ::kSaved);
  EXPECT_EQ(Invalid12(Host("Job/Office.xml")), "");
  EXPECT_EQ(Kinds(Host("Job/Office.xml")), "8 5 0 0 0 0\n");
}

// A surface without points or faces (as a real exporter wrote it) is written back as the schema
// allows: the surface, without the empty definition.
TEST_F(ProgramImportTest, AnEmptySurfaceIsWrittenBackValid) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  ASSERT_EQ(Import(kSamples + "lutra_land_xml_empty_surface.xml"), 1);
  ASSERT_EQ(doc().Export(L"\\Job\\Empty.xml"), LXDocLQ::kSaved);
  EXPECT_EQ(Invalid12(Host("Job/Empty.xml")), "");
  EXPECT_EQ(Kinds(Host("Job/Empty.xml")), "0 0 0 0 2 0\n");  // and the job's figures
  EXPECT_TRUE(files.notices.empty());
}

// Each sample goes through the program's import and writer: the file written (with its
// surfaces, an export) is valid against the LandXML 1.2 schema of the files (and against 1.0,
// which it declares, when it holds nothing that only 1.2 has: hidden faces, Features of the
// 1.2 kind), holds the sample's points, faces, roads and Features as an independent reader
// counts them, and reads back into the same document.
TEST_F(ProgramImportTest, SamplesRoundTripThroughTheProgramsWriterValid) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  auto counts = [](const std::string& path) {
    // (Features of a survey's observations, which the program does not read, are not counted.)
    return RunCommand(
        "/usr/bin/python3 -c \"import sys; from lxml import etree; "
        "t = etree.parse(sys.argv[1], etree.XMLParser(huge_tree=True)); "
        "n = lambda k: len(t.xpath('//*[local-name()=$k][not(ancestor::*[local-name()=\\\"Survey\\\"])]', k=k)); "
        "print(*[n(k) for k in ('CgPoint', 'P', 'F', 'Alignment', 'Line', 'Curve', 'Spiral', 'Feature')])\" '" +
        path + "'");
  };
  for (const char* file : {"mac999_landxml_road_cl_sample.xml", "tops_sample_landxml.xml", "lutra_Example_Clean.xml",
                           "lutra_land_xml_empty_surface.xml", "abrman_S2.xml"}) {
    SCOPED_TRACE(file);
    tw::jobdata::GetModelSettings().lengthUnitGroup = std::string(file).rfind("abrman", 0) == 0 ? 4 : 1;
    FreshDocument();
    ASSERT_EQ(Import(kSamples + file), 1);
    ASSERT_EQ(doc().Export(L"\\Job\\saved.xml"), LXDocLQ::kSaved);
    const std::string saved = Host("Job/saved.xml");
    EXPECT_EQ(Invalid12(saved), "");
    const std::string text = [&] {
      std::ifstream in(saved, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    if (text.find(" i=\"1\"") == std::string::npos && text.find("<Feature") == std::string::npos) {
      int status = -1;
      const std::string said = Validate(saved, &status);
      EXPECT_EQ(status, 0) << said;
    }
    EXPECT_EQ(counts(saved), counts(kSamples + file));

    // Read back (the job's own empty point group and figures come in as a group and a surface
    // of their own) and written again, it holds the same.
    FreshDocument();
    ASSERT_EQ(Import(saved), 1);
    ASSERT_EQ(doc().Export(L"\\Job\\again.xml"), LXDocLQ::kSaved);
    EXPECT_EQ(Invalid12(Host("Job/again.xml")), "");
    EXPECT_EQ(counts(Host("Job/again.xml")), counts(saved));
  }
  tw::jobdata::GetModelSettings().lengthUnitGroup = 1;
}
