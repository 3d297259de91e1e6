// The job's LandXML document: a full job validates against the published schemas, the save's
// safety rules (failed and interrupted writes, the lossy-overwrite question, surfaces whose
// points were dropped, paths outside the job's folders), units, point look-ups and reset.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/LandXML.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "testing/Require.h"
#include "tools/base/LoadStr.h"
#include "tools/model/Definition.h"
#include "tools/model/FStream.h"
#include "tools/model/PntList2D.h"
#include "tools/model/Project.h"
#include "tools/model/Units.h"

using namespace jobdata_test;

namespace {

// Reads in binary, so comparisons see the exact bytes on disk. A file that cannot be opened gives
// an empty string, not an error: a check that some text is absent would then pass for a missing
// file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Figures as the figures model writes them into a surface's source data.
class FakeFigures : public tw::jobdata::ModelPeersSeam {
 public:
  // The markup goes into the stream as it stands, with no escaping. The full-job test looks for
  // this chain directly after the SourceData tag, so the two strings have to change together.
  void WriteFigures(FStream& stream) override { stream.write(L"<Chain name=\"FENCE1\">1 2 3</Chain>"); }
  int FigureCount() override { return 1; }
};

class DocumentTest : public JobModelTest {
 protected:
  // Returns what xmllint printed, for use as the failure message, and hands the exit code back
  // through status, where 0 means the file matches the schema. The paths are wrapped in single
  // quotes for the shell, so a path with a quote in it would break the command.
  std::string Validate(const std::string& path, const char* schema, int* status) {
    return RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) + "/landxml/schema/" + schema +
                          "' '" + path + "'",
                      status);
  }

  // A job with points, a point group, an alignment of every element kind with a station
  // equation, profiles, cross sections, parcels, a grade model and figures.
  void BuildFullJob() {
    // Points 2, 3 and 4 must exist under these names because the chain element further down refers
    // to them. A failed ASSERT in this helper leaves only the helper; the calling test goes on
    // with a half-built job.
    ASSERT_EQ(Store(L"1", 1000.0, 2000.0, 100.0, L"TREE"), 1);
    ASSERT_EQ(Store(L"2", 1000.0, 2100.0, 101.0, L"FENCE"), 1);
    ASSERT_EQ(Store(L"3", 1050.0, 2150.0, 102.0, L"FENCE"), 1);
    ASSERT_EQ(Store(L"4", 1100.0, 2200.0, 103.0, L"FENCE"), 1);

    // The pattern used throughout this builder: create the child with its parent collection, fill
    // it, then add it to the parent. Where the parent is a map the name is given twice, as the
    // object's name and as the key, and the two should agree.
    auto* group = new CgPointsLQ(&doc().cgPoints());
    group->setName(L"Control");
    auto* control = new CgPointLQ(group);
    control->setName(L"C1");
    control->setNorthing(900.0);
    control->setEasting(1900.0);
    control->setElevation(99.0);
    group->pointMap().Add(L"C1", control);
    doc().cgPoints().SetAt(L"Control", group);

    // The name holds characters that XML must escape; the test expects them written as &amp;, &lt;
    // and &gt;. The grade surface below refers to the alignment by this same unescaped name.
    AlignmentLQ* a = NewAlignment(L"Main & <Road>", 1000.0);
    a->setDesc(L"line, spiral, curve, spiral, line, chain");
    auto* start = new Start();
    start->setNorthing(5000.0);
    start->setEasting(4500.0);
    a->setStart(start);
    CoordGeomLQ& g = Geometry(a);
    // P takes the easting first: P(4500, 5000) is the start point set above with northing 5000 and
    // easting 4500. The line is 300 long at 30 degrees from north, so it ends near easting 4650
    // and northing 5259.81.
    PNT s = P(4500.0, 5000.0), e = P(4500.0 + 300.0 * std::sin(30.0 * 0.0174532925199433),
                                     5000.0 + 300.0 * std::cos(30.0 * 0.0174532925199433));
    g.AddLine(&s, &e);
    auto* spiral = new SpiralLQ(&g);
    spiral->Init();
    // The spiral starts at the end of the line, in the line's direction of 30 degrees. The line is
    // fetched as the tail of the list with an unchecked cast, so this must run before the spiral
    // itself is appended and directly after the line was added.
    spiral->UpdateStart(static_cast<PointType*>(static_cast<LineLQ*>(g.GeomList().GetTail())->getEnd()), 30.0, 1);
    spiral->setLength(80.0);
    spiral->setRadiusStartInfinite(true);
    spiral->setRadiusEnd(400.0);
    spiral->setRot(2);
    spiral->setSpiType(EnumSpiralType::parseString(L"clothoid"));
    // Computed only after length, both radii, rotation and type are set, and before the spiral
    // joins the list. The radius runs from infinite at the line to 400 over a length of 80.
    spiral->CalcSpiral();
    g.GeomList().AddTail(spiral);
    // The middle point is the centre: it lies 100 from both of the others, which gives a quarter
    // circle of radius 100.
    PNT c1 = P(5100.0, 5400.0), c2 = P(5200.0, 5400.0), c3 = P(5200.0, 5500.0);
    g.AddCurveByCentre(&c1, &c2, &c3, 0);
    auto* chain = new ChainLQ(&g);
    for (const wchar_t* name : {L"2", L"3", L"4"}) chain->getList().AddTail(name);
    g.GeomList().AddTail(chain);
    Finish(a);
    auto* eq = new StaEquation();
    // At internal station 1200 the stationing jumps from 1200 back to 1250 ahead, so stations past
    // it read 50 higher.
    eq->setStaBack(1200.0);
    eq->setStaAhead(1250.0);
    eq->setStaInternal(1200.0);
    a->staequation().AddTail(eq);

    auto* profile = new Profile(&a->profiles());
    profile->setName(L"Design");
    a->profiles().SetAt(L"Design", profile);
    auto* vertical = new ProfAlignLQ(&profile->profAligns());
    vertical->setName(L"FG");
    profile->profAligns().SetAt(L"FG", vertical);
    // Takes the base type, so one helper places every kind of vertical element. Elements are
    // appended in call order, so the calls must be made with rising stations. Lengths and radii
    // belong to the particular kinds and are set before the call.
    auto add = [&](VerticalElement* el, double sta, double z) {
      el->setStation(sta);
      el->setElevation(z);
      vertical->PVIElements().AddTail(el);
    };
    add(new PVILQ(vertical), 1000.0, 100.0);
    auto* para = new ParaCurve(vertical);
    para->setLength(60.0);
    add(para, 1100.0, 104.0);
    // With 40 in and 30 out around station 1200 this curve covers 1160 to 1230. The parabola of
    // length 60 around 1100 ends at 1130, so the two do not overlap.
    auto* unsym = new UnsymParaCurve(vertical);
    unsym->setLengthIn(40.0);
    unsym->setLengthOut(30.0);
    add(unsym, 1200.0, 101.0);
    auto* circ = new CircCurve(vertical);
    circ->setLength(20.0);
    circ->setRadius(1000.0);
    add(circ, 1300.0, 103.0);
    add(new PVILQ(vertical), 1400.0, 102.0);

    CrossSectsLQ* sections = a->crossSects();
    auto* section = new CrossSectLQ(sections);
    section->setSta(1100.0);
    sections->crossSections().AddTail(section);
    auto* surface = new CrossSectSurfLQ(section);
    surface->setName(L"Ground");
    section->surfaces().AddTail(surface);
    auto* list = new PntList2D(surface);
    // The list is filled from element text, as pairs of offset and elevation: 99.5 at -5, 100 at 0
    // and 99.8 at 5.
    list->OnEndElement(L"-5 99.5 0 100 5 99.8");
    surface->getPntList2D().AddTail(list);

    auto* parcels = new ParcelsLQ(&doc().parcels());
    parcels->setName(L"Lots");
    doc().parcels().SetAt(L"Lots", parcels);
    auto* parcel = new ParcelLQ(&parcels->parcels());
    parcel->setName(L"Lot 1");
    // The test expects this area as "12.50000000 ", with eight decimals and a trailing blank, and
    // state 2 as the word "created". A change to either value here needs the same change in the
    // expected text.
    parcel->setArea(12.5);
    parcel->setState(2);
    auto* centre = new Center();
    centre->setNorthing(1010.0);
    centre->setEasting(2010.0);
    parcel->setCenter(centre);
    auto* geometry = new CoordGeomLQ(parcel);
    // Two sides that share the corner q2; the outline is left open. The centre set above, northing
    // 1010 and easting 2010, is the middle of the 20 by 20 square they span.
    PNT q1 = P(2000.0, 1000.0), q2 = P(2020.0, 1000.0), q3 = P(2020.0, 1020.0);
    geometry->AddLine(&q1, &q2);
    geometry->AddLine(&q2, &q3);
    parcel->setCoordGeom(geometry);
    parcels->parcels().SetAt(L"Lot 1", parcel);

    auto* model = new GradeModelLQ(&doc().gradeModels());
    model->setName(L"Road template");
    doc().gradeModels().AddTail(model);
    auto* grade = new GradeSurfaceLQ(&model->surfaces());
    grade->setName(L"Finished grade");
    grade->setAlignmentRef(L"Main & <Road>");
    model->surfaces().SetAt(L"Finished grade", grade);
    auto* side = new ZonesLQ(grade);
    side->setSide(1);
    auto* zone = new Zone(&side->zone());
    // Names and values alternate and a null pointer ends the list. The callee gets no count, so
    // the terminator is the only sign of the end, and a missing value would shift every pair after
    // it.
    const wchar_t* attrs[] = {L"priority",      L"1",          L"staStart", L"1000",           L"staEnd",
                              L"1400",          L"startWidth", L"3.5",      L"startVertValue", L"-2",
                              L"startVertType", L"slope",      L"category", L"road surface",   nullptr};
    zone->OnStartElement(attrs);
    side->zone().AddTail(zone);
    grade->zones().AddTail(side);
  }
};

}  // namespace

TEST_F(DocumentTest, AFullJobValidatesAgainstLandXml10And12) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  // Outlives the test body: the fixture's tear-down still goes through the seam.
  static FakeFigures figures;
  // Installed before the job is built and saved, because the save takes the figures for the
  // surface's source data from this seam.
  tw::jobdata::SetModelPeersSeam(&figures);
  BuildFullJob();
  doc().EnsureProject(L"Job");
  ASSERT_EQ(doc().Save(L"\\Job\\Job.xml", 1, 1, 1, 1, 1, 1), LXDocLQ::kSaved);
  const std::string path = Host("Job/Job.xml");
  int status = -1;
  std::string out = Validate(path, "LandXML-1.0.xsd", &status);
  EXPECT_EQ(status, 0) << out;
  const std::string text = ReadAll(path);
  for (const char* part : {"<Metric", "temperatureUnit=\"celsius\"", "<Project name=\"Job\"", "<Application",
                           "<CgPoints name=\"Control\"", "<Alignment name=\"Main &amp; &lt;Road&gt;\"", "<Spiral",
                           "<Curve", "<Chain", "<StaEquation", "<ParaCurve", "<UnsymParaCurve", "<CircCurve",
                           "<CrossSects", "<Parcel name=\"Lot 1\" area=\"12.50000000 \" state=\"created\"",
                           "<GradeModel", "<Zones", "<SourceData><Chain name=\"FENCE1\">"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  // Optional values that were never set must be left out altogether, neither written as an
  // attribute nor turned into the word null.
  EXPECT_EQ(text.find("manufacturerURL"), std::string::npos);
  EXPECT_EQ(text.find("\"null\""), std::string::npos);

  // The same file declared as LandXML 1.2.
  std::string v12 = text;
  // Each pass searches from the beginning again. The loop ends because the replacement does not
  // contain the text searched for; both strings are 11 characters long.
  for (size_t at; (at = v12.find("LandXML-1.0")) != std::string::npos;) v12.replace(at, 11, "LandXML-1.2");
  {
    // The inner block closes the stream, so the whole file is on disk before xmllint reads it.
    std::ofstream out12(Host("Job/Job12.xml"), std::ios::binary);
    out12 << v12;
  }
  out = Validate(Host("Job/Job12.xml"), "LandXML-1.2.xsd", &status);
  EXPECT_EQ(status, 0) << out;
}

TEST_F(DocumentTest, TheRootCarriesDateTimeAndVersionAndTheUnitsFollowTheJob) {
  struct Case {
    int group;
    const char* expected;
  } cases[] = {{1, "<Metric areaUnit=\"hectare\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\""},
               {2, "linearUnit=\"foot\""},
               {4, "linearUnit=\"USSurveyFoot\""}};
  for (const Case& c : cases) {
    // The same document serves every round. Emptying the units first means that what is written
    // can come only from this round's setting.
    doc().units().DeleteMembers();
    tw::jobdata::GetModelSettings().lengthUnitGroup = c.group;
    FStream stream;
    doc().EnsureUnits();
    doc().toXml(stream);
    const std::string& text = stream.Bytes();
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_NE(text.find(" version=\"1.0\""), std::string::npos);
    EXPECT_EQ(text.find(" language="), std::string::npos);
    EXPECT_EQ(text.find(" readOnly="), std::string::npos);
    // Date and time in the schema's forms.
    const size_t d = text.find(" date=\"");
    ASSERT_NE(d, std::string::npos);
    // The search text is 7 characters long, so the value starts at d + 7. In yyyy-mm-dd the dashes
    // are at 4 and 7; in hh:mm:ss the colons are at 2 and 5, hence t + 9 and t + 12 below.
    const std::string date = text.substr(d + 7, 10);
    EXPECT_TRUE(date[4] == '-' && date[7] == '-') << date;
    const size_t t = text.find(" time=\"");
    ASSERT_NE(t, std::string::npos);
    EXPECT_EQ(text[t + 9], ':');
    EXPECT_EQ(text[t + 12], ':');
  }
  // A unit outside the three groups adds no Units element.
  doc().units().DeleteMembers();
  tw::jobdata::GetModelSettings().lengthUnitGroup = 3;
  doc().EnsureUnits();
  EXPECT_TRUE(doc().units().IsEmpty());
}

TEST_F(DocumentTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  // A hundred points make the document larger than the 4096 bytes the child process is allowed to
  // write, so the limit is reached during the save and not after it.
  for (int i = 0; i < 100; ++i) {
    CString name;
    name.Format(L"%d", 100 + i);
    ASSERT_EQ(Store(name, 1000.0 + i, 2000.0 + i, 100.0), 1);
  }
  const std::string path = Host("Job/Job.xml");
  {
    std::ofstream old(path, std::ios::binary);
    old << "old contents";
  }
  // The write fails part way (the file size limit of the process is reached).
  const pid_t child = fork();
  // The size limit cannot be undone easily once lowered, so it is set in a child process. The
  // parent keeps its own limits and can inspect the folder afterwards.
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process. Ignored, it lets the write return an error, which
    // is the case the save has to handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int result = doc().Save(L"\\Job\\Job.xml", 1, 1, 0, 1, 1, 1);
    // The notice is recorded in the child's copy of the memory, which the parent never sees. The
    // child therefore checks it here and passes the verdict on as its exit code.
    const bool told = files.notices.size() == 1 && files.notices[0] == CString(CLoadStr(27939));
    // _exit leaves without running exit handlers or static destructors, so the child does not go
    // through the test program's shutdown a second time.
    _exit(result == LXDocLQ::kSaveFailed && told ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  // Tells a child that ended by itself from one killed by a signal, for which the exit code below
  // would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report its failure";
  EXPECT_EQ(ReadAll(path), "old contents");
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Host("Job"))) {
    // Counts every name that contains "Job.xml", so a temporary file named after its target is
    // counted as well. The expected 1 is the old file itself.
    files += entry.path().filename().string().find("Job.xml") != std::string::npos;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(DocumentTest, ASaveKilledMidwayLeavesAWholeFile) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  Collection().SetAutoFlush(0);
  // The document has to be big enough for its save to last longer than the one millisecond steps
  // in which the parent polls the folder.
  for (int i = 0; i < 3000; ++i) {
    CString name;
    name.Format(L"%d", 100 + i);
    PNT p = Pnt(name, 1000.0 + i, 2000.0 + i, 100.0);
    ASSERT_EQ(points->StorePoint(&p, 1, 0, 0, 0, 0, 0, 0, 0), 1);
  }
  Collection().SetAutoFlush(1);
  ASSERT_EQ(doc().Save(L"\\Job\\Job.xml", 1, 1, 0, 1, 1, 1), LXDocLQ::kSaved);
  const std::string path = Host("Job/Job.xml");
  // This complete save is the reference: after each kill the file must have this length again.
  const std::string first = ReadAll(path);
  for (int round = 0; round < 3; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop by itself; only the kill below ends it.
      for (;;) doc().Save(L"\\Job\\Job.xml", 1, 1, 0, 1, 1, 1);
    }
    // Kill it while a temporary file is being written.
    bool writing = false;
    // Waits for at most 4000 steps of a millisecond or more. If no second file shows up, the child
    // is still killed and reaped before the expectation fails, so no process is left behind.
    for (int wait = 0; wait < 4000 && !writing; ++wait) {
      for (const auto& entry : std::filesystem::directory_iterator(Host("Job"))) {
        if (entry.path().filename().string().find("Job.xml") != std::string::npos && entry.path() != path) {
          writing = true;
        }
      }
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // SIGKILL cannot be caught, so the save gets no chance to tidy up. Waiting for the child
    // ensures that nothing writes to the folder while the file is checked.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(writing);
    int status = -1;
    // No schema is given, so this checks only that the XML is well formed, which a file cut off
    // midway would not be.
    const std::string out = RunCommand("xmllint --noout '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    // Lengths are compared, not contents, because the root carries the date and time of the save.
    // Those differ between saves but take up the same number of characters.
    EXPECT_EQ(ReadAll(path).size(), first.size());
  }
}

TEST_F(DocumentTest, OverwritingAFileWithSurfacesAsksAndOurOwnFileDoesNot) {
  const std::string path = Host("Job/Job.xml");
  // Save with an empty path writes to the file named in files.layer. With the same path set as the
  // document's source file, the file counts as its own.
  files.layer = L"\\Job\\Job.xml";
  doc().SetSourceFile(L"\\Job\\Job.xml");
  // Our own file: nothing it holds is lost, no question.
  ASSERT_EQ(doc().Save(CString(), 1, 1, 0, 1, 1, 1), LXDocLQ::kSaved);
  EXPECT_TRUE(files.questions.empty());
  {
    std::ofstream office(path, std::ios::binary);
    office << "office file";
  }
  // From here the document holds a surface while the file on disk has foreign contents, and the
  // same save call now has to ask first.
  auto* group = new SurfacesLQ(&doc().surfaces());
  group->setName(L"Ground");
  doc().surfaces().SetAt(L"Ground", group);
  auto* surface = new SurfaceLQ(group);
  surface->setName(L"EG");
  group->surfaces().SetAt(L"EG", surface);

  files.key = 0;  // closed: nothing written
  // Closing the question is reported as kNotSaved, apart from kSaveFailed for a write that broke
  // off and kSaveRefused for a path that is not allowed.
  EXPECT_EQ(doc().Save(CString(), 1, 1, 0, 1, 1, 1), LXDocLQ::kNotSaved);
  ASSERT_EQ(files.questions.size(), 1u);
  EXPECT_NE(files.questions[0].Find(CString(CLoadStr(27934))), -1);
  EXPECT_EQ(ReadAll(path), "office file");

  files.key = 1;  // save as a new file
  files.pick = L"\\Job\\Copy.xml";
  EXPECT_EQ(doc().Save(CString(), 1, 1, 0, 1, 1, 1), LXDocLQ::kSaved);
  EXPECT_EQ(ReadAll(path), "office file");
  EXPECT_NE(ReadAll(Host("Job/Copy.xml")).find("<LandXML"), std::string::npos);
  EXPECT_EQ(files.layer, CString(L"\\Job\\Copy.xml"));

  // Saving as a new file moved the layer to Copy.xml, so it has to be pointed back at Job.xml
  // before the overwrite answer can be tried on it.
  files.layer = L"\\Job\\Job.xml";
  files.key = 2;  // overwrite
  EXPECT_EQ(doc().Save(CString(), 1, 1, 0, 1, 1, 1), LXDocLQ::kSaved);
  EXPECT_NE(ReadAll(path).find("<LandXML"), std::string::npos);
}

TEST_F(DocumentTest, PathsOutsideTheJobFoldersAreRefused) {
  // The folder must exist, otherwise the missing file checked below would prove nothing about the
  // refusal.
  std::filesystem::create_directories(Host("Other"));
  // The second path begins inside the job's folder and climbs out of it with two parent steps, so
  // a check of the beginning alone would let it through.
  for (const wchar_t* path : {L"\\Other\\x.xml", L"\\Job\\..\\..\\x.xml"}) {
    files.notices.clear();
    EXPECT_EQ(doc().Save(path, 1, 1, 0, 1, 1, 1), LXDocLQ::kSaveRefused) << CString(path).ToAnsi();
    EXPECT_EQ(files.notices.size(), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(Host("Other/x.xml")));
  // A file the user picked is the user's choice.
  files.pick = L"\\Other\\picked.xml";
  EXPECT_EQ(doc().Save(CString(), 1, 1, 0, 1, 1, 1), LXDocLQ::kSaved);
  EXPECT_TRUE(std::filesystem::exists(Host("Other/picked.xml")));
}

namespace {

// A surface with three points in its Definition.
SurfaceLQ* SurfaceWithPoints(LXDocLQ& doc) {
  // The returned pointer is the one held in the group's map under "EG", so it is good only while
  // the document keeps that group.
  auto* group = new SurfacesLQ(&doc.surfaces());
  group->setName(L"Ground");
  doc.surfaces().SetAt(L"Ground", group);
  auto* surface = new SurfaceLQ(group);
  surface->setName(L"EG");
  group->surfaces().SetAt(L"EG", surface);
  auto* definition = new Definition(surface);
  definition->setSurfType(EnumSurfTypeEnum::parseString(L"TIN"));
  auto* pnts = new LXPnts();
  // The loop gives id 1 northing 100, easting 201 and elevation 11, and id 3 northing 300, easting
  // 203 and elevation 13. ReloadingReader repeats these values, so a reload restores the same
  // points.
  for (std::uint32_t id = 1; id <= 3; ++id) {
    auto* p = new LXP();
    p->setId(id);
    p->setNorthing(100.0 * id);
    p->setEasting(200.0 + id);
    p->setElevation(10.0 + id);
    pnts->P().Insert(p);
  }
  definition->setPnts(pnts);
  auto* faces = new Faces;
  auto* face = new F;
  face->Parse(L"1 2 3");
  faces->Flist().AddTail(face);
  definition->faces().SetAt(L"Faces", faces);
  // Called once the points and faces are in place; the reader below likewise calls it again after
  // it has replaced the points.
  definition->setCache();
  surface->setDefinition(definition);
  return surface;
}

class ReloadingReader : public tw::jobdata::LandXmlReaderSeam {
 public:
  explicit ReloadingReader(SurfaceLQ* s) : surface(s) {}
  // Ignores the document and refills the surface given to the constructor, which must still have
  // its Definition. Only the points are replaced. The path is recorded so that the test can see
  // which file was asked for and how often.
  int Load(const CString& path, LXDocLQ&) override {
    loads.push_back(path);
    auto* pnts = new LXPnts();
    for (std::uint32_t id = 1; id <= 3; ++id) {
      auto* p = new LXP();
      p->setId(id);
      p->setNorthing(100.0 * id);
      p->setEasting(200.0 + id);
      p->setElevation(10.0 + id);
      pnts->P().Insert(p);
    }
    surface->getDefinition()->setPnts(pnts);
    surface->getDefinition()->setCache();
    return 1;
  }
  SurfaceLQ* surface;
  std::vector<CString> loads;
};

}  // namespace

TEST_F(DocumentTest, ASurfaceWhosePointsWereDroppedIsReadAgainOrNotWrittenAtAll) {
  SurfaceLQ* surface = SurfaceWithPoints(doc());
  {
    FStream stream;
    surface->toXml(stream);
    EXPECT_NE(stream.Bytes().find("<P id=\"3\""), std::string::npos) << stream.Bytes();
  }
  // Drops the points but keeps the Definition, which is the state the rest of the test starts
  // from.
  surface->CacheUnload();
  ASSERT_EQ(surface->getDefinition()->getPnts(), nullptr);
  // Without the reader the surface is refused, never written empty.
  files.layer = L"\\Job\\Job.xml";
  {
    FStream stream;
    surface->toXml(stream);
    EXPECT_TRUE(surface->WriteRefused());
    // Not even the opening tag may appear: an empty surface in the file would replace the real one
    // at the next save.
    EXPECT_EQ(stream.Bytes().find("<Surface"), std::string::npos);
  }
  // With the reader the points come back and are written.
  ReloadingReader reader(surface);
  tw::jobdata::SetLandXmlReaderSeam(&reader);
  FStream stream;
  surface->toXml(stream);
  // The refusal belongs to the last write only; a write that succeeds clears it.
  EXPECT_FALSE(surface->WriteRefused());
  EXPECT_NE(stream.Bytes().find("<P id=\"1\""), std::string::npos);
  EXPECT_NE(stream.Bytes().find("<P id=\"3\""), std::string::npos);
  ASSERT_EQ(reader.loads.size(), 1u);
  EXPECT_EQ(reader.loads[0], CString(L"\\Job\\Job.xml"));
  // Building the engine's surface from a Definition it had to read drops the points again.
  surface->CacheUnload();
  EXPECT_EQ(surface->BuildFromDefinition(0), 1);
  EXPECT_EQ(surface->getDefinition()->getPnts(), nullptr);
  EXPECT_EQ(reader.loads.size(), 2u);
}

TEST_F(DocumentTest, JobPointsComeBeforePointGroupsAndResetKeepsTheUserSurfaces) {
  // Name 7 exists both as a job point and in a group, 8 only in the group and 9 nowhere, which
  // covers the three outcomes of the look-up.
  ASSERT_EQ(Store(L"7", 10.0, 20.0), 1);
  auto* group = new CgPointsLQ(&doc().cgPoints());
  auto* other = new CgPointLQ(group);
  other->setName(L"7");
  group->pointMap().Add(L"7", other);
  auto* only = new CgPointLQ(group);
  only->setName(L"8");
  group->pointMap().Add(L"8", only);
  doc().cgPoints().SetAt(L"G", group);
  EXPECT_EQ(doc().ResolvePntRef(L"7"), points->NameLookup(L"7"));
  EXPECT_EQ(doc().ResolvePntRef(L"8"), only);
  EXPECT_EQ(doc().ResolvePntRef(L"9"), nullptr);

  AlignmentLQ* a = NewAlignment(L"A");
  EXPECT_EQ(doc().FindAlignment(L"A"), a);
  doc().Reset();
  EXPECT_EQ(doc().FindAlignment(L"A"), nullptr);
  // Reset removes the alignments but must leave these two surfaces in place, and the global
  // accessor and the collection look-up must lead to the same objects as the document's own
  // pointers.
  ASSERT_NE(doc().userSurfaces(), nullptr);
  ASSERT_NE(doc().pointSurface(), nullptr);
  EXPECT_EQ(doc().pointSurface()->getSourceType(), SurfaceLQ::kFromJobPoints);
  EXPECT_EQ(thePointSurface(), doc().pointSurface());
  EXPECT_EQ(doc().surfaces().Find(L"User Surfaces"), doc().userSurfaces());
  // Nothing the document had points at a collection that went.
  EXPECT_EQ(doc().ownApplication(), nullptr);
}

TEST_F(DocumentTest, AForeignFileIsTakenOverOrSavedAsNew) {
  files.layer = L"\\Job\\Office.xml";
  // A maker's name other than the program's is what makes the save ask. Overwriting puts the
  // program's own name in its place, so the name has to be set again before the second half of the
  // test.
  doc().ownApplication()->setName(L"Office Suite");
  files.key = 2;
  EXPECT_EQ(doc().Save(CString(), 1, 1, 0, 1, 1, 1), LXDocLQ::kSaved);
  EXPECT_EQ(files.questions.size(), 1u);
  EXPECT_EQ(doc().ownApplication()->getName(), CString(L"Varnel Layout"));
  EXPECT_NE(ReadAll(Host("Job/Office.xml")).find("Varnel Layout"), std::string::npos);
  // Cancelled browser after "save as new": nothing saved.
  doc().ownApplication()->setName(L"Office Suite");
  files.key = 1;
  files.pick.Empty();
  EXPECT_EQ(doc().Save(CString(), 1, 1, 0, 1, 1, 1), LXDocLQ::kNotSaved);
}

// A LandXML file read as a background map stays out of the job's own file: its road, point
// group and template are not written, its maker does not become the job's, a road the job adds
// to its group is written in that group alone, and a background road the surveyor changed is
// written from then on with the template made for it.
TEST_F(DocumentTest, ABackgroundMapStaysOutOfTheJobsFileUntilItsRoadIsChanged) {
  files.layer = L"\\Job\\Job.xml";
  // The names in this text are the ones searched for after each save: the maker, the point group,
  // the road and the template whose alignmentRef points at that road.
  const std::string background = R"(<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" version="1.2">
  <Application name="Office Suite" version="9"/>
  <CgPoints name="Control"><CgPoint name="C1">900 1900 99</CgPoint></CgPoints>
  <Alignments name="Site 1">
    <Alignment name="Office road" length="100" staStart="0">
      <CoordGeom><Line dir="0" length="100"><Start>0 0</Start><End>100 0</End></Line></CoordGeom>
    </Alignment>
  </Alignments>
  <GradeModel name="Design">
    <GradeSurface name="Lanes" alignmentRef="Office road">
      <Zones side="left"><Zone priority="1" staStart="0" staEnd="100" startWidth="3.5" startVertValue="-2" startVertType="slope"/></Zones>
    </GradeSurface>
  </GradeModel>
</LandXML>)";
  {
    tw::jobdata::ProgramLandXMLFactory factory(&doc(), false, true);
    tw::jobdata::LandXML reader(factory);
    reader.SetShowMessages(false);
    ASSERT_EQ(reader.LoadBytes(background.data(), background.size()), 1) << reader.LastError().str();
  }
  // The background's contents are in the document and can be found like the job's own; it is the
  // save that leaves them out.
  Alignments* site = doc().alignments().Find(L"Site 1");
  ASSERT_NE(site, nullptr);
  AlignmentLQ* office = site->alignments().Find(L"Office road");
  ASSERT_NE(office, nullptr);
  // The job's road in a group of its own and one it adds to the background's group.
  Lines({P(0, 0), P(0, 50)});
  auto* added = new AlignmentLQ(nullptr);
  // The road is created without a parent and joins the background's group here, which makes that
  // group appear in the saved file although its original road does not.
  added->AttachNew(site, L"Added road");

  const std::string path = Host("Job/Job.xml");
  ASSERT_EQ(doc().Save(CString(), 1, 0, 0, 1, 1, 1), LXDocLQ::kSaved);
  EXPECT_TRUE(files.questions.empty());  // the file is the job's, written by this program
  std::string xml = ReadAll(path);
  EXPECT_NE(xml.find("<Alignment name=\"Lines\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Alignments name=\"Site 1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("\"Added road\""), std::string::npos) << xml;
  for (const char* left : {"Office road", "Office Suite", "Control", "Lanes"})
    EXPECT_EQ(xml.find(left), std::string::npos) << left << "\n" << xml;

  // Taking over the road also brings along the template that refers to it by name. The point group
  // has no tie to the road and stays out.
  doc().TakeIntoJob(office);
  ASSERT_EQ(doc().Save(CString(), 1, 0, 0, 1, 1, 1), LXDocLQ::kSaved);
  xml = ReadAll(path);
  for (const char* taken : {"\"Office road\"", "\"Lanes\"", "\"Added road\""})
    EXPECT_NE(xml.find(taken), std::string::npos) << taken << "\n" << xml;
  EXPECT_EQ(xml.find("Control"), std::string::npos) << xml;
  int status = 0;
  // The background was declared as 1.2, yet the job's file must still validate as 1.0 with the
  // adopted road and template in it.
  const std::string schema = Validate(path, "LandXML-1.0.xsd", &status);
  EXPECT_EQ(status, 0) << schema;
}
