// The element base, value writers, enumerations, points, number lists, units, collections
// and the writer stream.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/TextCodec.h"
#include "tools/model/Chain.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/FStream.h"
#include "tools/model/LXDoc.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelText.h"
#include "tools/model/ModelHost.h"
#include "tools/model/PntList2D.h"
#include "tools/model/PointType.h"
#include "tools/model/Profiles.h"
#include "tools/model/Project.h"
#include "tools/model/SegmentKit.h"
#include "tools/model/Units.h"
#include "tools/model/ValueObject.h"
#include "tools/model/tests/TestCalc.h"
#include "testing/TempDeviceRoot.h"
#include "testing/faults/WriteHook.h"

namespace {

using tw::model::testing::BlankPnt;
using tw::model::testing::TestCalc;
namespace fs = std::filesystem;

template <class T>
std::string Written(T& element) {
  FStream s;
  element.toXml(s);
  return s.Bytes();
}

// Records the graphics calls the model makes.
struct RecordingKit : tw::model::SegmentKit {
  std::vector<std::string> calls;
  long nextKey = 100;
  RecordingKit() { tw::model::SetSegmentKit(this); }
  ~RecordingKit() override { tw::model::SetSegmentKit(nullptr); }
  void OpenSegmentByKey(long key) override { calls.push_back("open " + std::to_string(key)); }
  long KOpenSegment(const wchar_t*) override {
    calls.push_back("kopen");
    return nextKey;
  }
  void SetUserIndex(long index, void*) override { calls.push_back("index " + std::to_string(index)); }
  void CloseSegment() override { calls.push_back("close"); }
  void SetVisibility(const char* o) override { calls.push_back(std::string("vis ") + o); }
  void UnSetVisibility() override { calls.push_back("unset"); }
};

TEST(ObjectBase, NewElementAndFlagOperations) {
  Object o(nullptr);
  EXPECT_EQ(o.loadAny(), 0x805u);
  EXPECT_EQ(o.getType(), eUnknownElem);
  EXPECT_EQ(o.getNDCkey(), 0);
  EXPECT_EQ(o.isDirty(), 0u);
  o.resetSelected();
  o.CacheUnload();
  EXPECT_EQ(o.loadAny(), 0x805u);
  o.setLoadFlag(0);
  EXPECT_EQ(o.loadAny(), 0u);
  EXPECT_EQ(o.isVisible(), 0);
  o.CacheLoad();
  EXPECT_EQ(o.loadAny(), 0x5u);
  EXPECT_EQ(LandXMLElemTypeFromName(L"cOORDgEOM"), eCoordGeom);
  EXPECT_EQ(LandXMLElemTypeFromName(L"Nothing"), eUnknownElem);
}

TEST(ObjectBase, AttributesAreFoundWithoutRegardToCaseFirstMatchWinning) {
  const wchar_t* attrs[] = {L"oID", L"7", L"OID", L"8", nullptr};
  CString v = L"old";
  EXPECT_EQ(Object::xmlGetAttr(v, L"OID", attrs), 1);
  EXPECT_EQ(v, L"7");
  EXPECT_EQ(Object::xmlGetAttr(v, L"name", attrs), 0);
  EXPECT_EQ(v, L"7");
  const wchar_t* none[] = {nullptr};
  EXPECT_EQ(Object::xmlGetAttr(v, L"OID", none), 0);
}

TEST(ObjectBase, SegmentAndVisibilityCallsGoToTheGraphicsKit) {
  RecordingKit kit;
  Object parent(nullptr);
  Object child(&parent);
  child.CreateNDCSegment(L"x");
  EXPECT_TRUE(kit.calls.empty());  // no parent segment yet
  parent.setNDCkey(5);
  child.CreateNDCSegment(L"x");
  EXPECT_EQ(kit.calls, (std::vector<std::string>{"open 5", "kopen", "index 0", "close", "close"}));
  EXPECT_EQ(child.getNDCkey(), 100);
  EXPECT_EQ(child.facesVisible(), 1);
  kit.calls.clear();
  child.resetFacesVisible();
  child.setEdgesVisible();
  child.UpdateVisibility();
  EXPECT_EQ(kit.calls, (std::vector<std::string>{"open 100", "unset", "vis faces=off", "close"}));
  kit.calls.clear();
  child.resetVisible();
  EXPECT_EQ(kit.calls, (std::vector<std::string>{"open 100", "vis off", "close"}));
}

// Real numbers carry their blank; whole numbers do not (the schema's integer types refuse it).
TEST(ValueWriters, NumbersCarryTheirBlankAndTextsAreEscaped) {
  FStream s;
  IntegerObject i;
  i.toStream(s);
  EXPECT_EQ(s.Bytes(), "");
  i.setValue(5);
  i.toStream(s);
  DoubleObject::streamOut(12.5, s);
  DoubleObject::streamOut(-1e21, s);
  BooleanObject::streamOut(true, s);
  StringObject::streamOut(L"a&b<c>\"d\"'e'", s);
  EXPECT_EQ(s.Bytes(), "512.50000000 -1000000000000000000000.00000000 truea&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;");
  DoubleCollection only;
  only.setElevation(3);
  EXPECT_EQ(Written(only), "");
  FStream t;
  only.toStream(t);
  EXPECT_EQ(t.Bytes(), "3.00000000 ");
  only.setElevation(-99999999.0);
  EXPECT_FALSE(only.hasValue_Elevation());
  // Infinity and the upper sentinel are no values either: never written as numbers.
  for (double v : {std::numeric_limits<double>::infinity(), 99999999.0, -99999998.95}) {
    only.setElevation(v);
    EXPECT_FALSE(only.hasValue_Elevation()) << v;
    FStream u;
    only.toStream(u);
    EXPECT_EQ(u.Bytes(), "") << v;
  }
}

TEST(Enumerations, ParseAndWriteExactTexts) {
  struct Case {
    int got, want;
  };
  const Case cases[] = {
      {EnumClockwise::parseString(L"ccw"), 2},       {EnumClockwise::parseString(L"cw"), 1},
      {EnumClockwise::parseString(L""), -1},         {EnumClockwise::parseString(L"CW"), -1},
      {EnumStateType::parseString(L"null"), 0},      {EnuvOzudedRoleType::parseString(L"to stake out"), 2},
      {EnumImpVolume::parseString(L"cubicFeet"), 4}, {EnumImpVolume::parseString(L"acreFeet"), 6},
      {EnumDTMAttributeType::getCount(), 15},        {EnumAngularType::parseString(L"decimal degrees"), 3},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want);
  FStream s;
  EnumStateType::streamOut(0, s);
  EnumImpVolume::streamOut(6, s);
  EnumStateType::streamOut(99, s);  // outside the table: nothing
  EXPECT_EQ(s.Bytes(), "nullacreFeet");
}

struct OneRef : tw::model::ModelHost {
  PointType* target = nullptr;
  int asked = 0;
  OneRef() { tw::model::SetModelHost(this); }
  ~OneRef() override { tw::model::SetModelHost(nullptr); }
  PointType* LxDoc_ResolvePntRefBase(const wchar_t*) override {
    ++asked;
    return target;
  }
};

TEST(Points, ReferenceOrCoordinatesButNeverBoth) {
  OneRef host;
  PointType job;
  job.setEasting(11);
  host.target = &job;
  PointType p;
  p.setEasting(1);
  p.setNorthing(2);
  p.setElevation(3);
  p.setPntRef(L"J1");
  EXPECT_FALSE(p.hasValue_Easting());
  EXPECT_FALSE(p.hasValue_Elevation());
  EXPECT_EQ(p.getEasting(), 11);
  job.setEasting(12);
  EXPECT_EQ(p.getEasting(), 12);  // follows the referenced point
  p.setNorthing(-99999999.0);
  EXPECT_TRUE(p.hasValue_PntRef());
  p.setNorthing(0.0);
  EXPECT_FALSE(p.hasValue_PntRef());
  // Two points naming each other answer "no coordinate" instead of asking for ever.
  PointType a, b;
  a.setPntRef(L"B");
  host.target = &a;
  EXPECT_EQ(a.getEasting(), -99999999.0);
}

TEST(Points, ElementTextAndStartTag) {
  struct Case {
    const wchar_t* text;
    bool changed;
    bool elevation;
  };
  const Case cases[] = {{L"100.5 200.25", true, false},
                        {L"100.5 200.25 -99999", true, false},
                        {L"100.5", false, false},
                        {L"\n 100.5\t200.25\n 7 ", true, true}};
  for (const Case& k : cases) {
    PointType p;
    std::wstring text = k.text;
    p.OnEndElement(text.data());
    EXPECT_EQ(p.hasValue_Northing(), k.changed) << tw::WideToUtf8(k.text);
    if (k.changed) {
      EXPECT_EQ(p.getNorthing(), 100.5);
      EXPECT_EQ(p.getEasting(), 200.25);
    }
    EXPECT_EQ(p.hasValue_Elevation(), k.elevation);
  }
  PointType p;
  const wchar_t* attrs[] = {L"desc", L"A", L"code", L"B", L"state", L"existing", L"role", L"bad", nullptr};
  p.OnStartElement(attrs);
  EXPECT_EQ(p.getDesc(), L"A");
  EXPECT_EQ(p.getCode(), L"B");
  EXPECT_FALSE(p.hasValue_State());
  EXPECT_FALSE(p.hasValue_Role());
  p.setName(L"");
  EXPECT_FALSE(p.hasValue_Name());
  p.setName(L"12");
  p.setDesc(L"CURB");
  CString hud;
  p.getHUDInfo(hud);
  EXPECT_EQ(hud, L"12  CURB");
}

TEST(Points, SubclassesWriteTheirElementNames) {
  Start s;
  s.setName(L"7");
  s.setNorthing(5000);
  s.setEasting(1000);
  EXPECT_EQ(Written(s), "<Start name=\"7\">5000.00000000 1000.00000000 </Start>");
  EXPECT_EQ(s.loadAny(), 0x4u);
  POI pi;
  EXPECT_EQ(Written(pi), "<PI></PI>");
  End e;
  EXPECT_EQ(e.getType(), eEnd);
}

TEST(Points, CopyKeepsOwnCoordinatesUnlessTheSourceReferences) {
  PointType target;
  target.setNorthing(10);
  target.setEasting(20);
  PointType plain;
  plain.setName(L"S");
  target.Copy(&plain);
  EXPECT_EQ(target.getNorthing(), 10);
  EXPECT_EQ(target.getName(), L"S");
  PointType ref;
  ref.setPntRef(L"R");
  target.Copy(&ref);
  EXPECT_TRUE(target.hasValue_PntRef());
  EXPECT_FALSE(target.hasValue_Northing());
  EXPECT_FALSE(target.hasValue_Name());
}

TEST(NumberLists, AnyWhiteSpaceSeparatesAndSortKeepsPairsTogether) {
  PntList2D list(nullptr);
  list.OnEndElement(L"0 100.5  2 101\n1.5\t2.5\r\n x 3 4");
  const std::vector<double> want = {0, 100.5, 2, 101, 1.5, 2.5, 3, 4};
  EXPECT_EQ(list.getCollection().vec(), want);
  PntList2D s(nullptr);
  s.OnEndElement(L"5 1 2 2 3 3");
  s.Sort();
  EXPECT_EQ(s.getCollection().vec(), (std::vector<double>{2, 2, 3, 3, 5, 1}));
  PntList2D odd(nullptr);
  odd.OnEndElement(L"5 1 2 2 9");
  odd.Sort();  // the unpaired last value stays put and nothing reads past the end
  EXPECT_EQ(odd.getCollection().vec(), (std::vector<double>{2, 2, 5, 1, 9}));
  EXPECT_EQ(Written(odd), "<PntList2D>2.00000000 2.00000000 5.00000000 1.00000000 9.00000000 </PntList2D>");
}

// Every number reads as the C library's strtod reads it, bit for bit, and stops where it stops:
// plain decimals near the limits of exact digits, exponents, signs, and trailing text.
TEST(NumberLists, NumbersReadAsStrtodReadsThem) {
  std::vector<std::string> cases = {"0",
                                    "-0.000",
                                    "5000002.125",
                                    "400000.001",
                                    ".5",
                                    "7.",
                                    "0.1",
                                    "9007199254740992",
                                    "9007199254740993",
                                    "9007199254740991.5",
                                    "1.0000000000000000000001",
                                    "0.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    "123456789012345678901234567890",
                                    "1e5",
                                    "2.5E-3",
                                    "1.2.3",
                                    "12abc",
                                    "+3.25",
                                    "000000000000000000000000012.5",
                                    "1e400",
                                    "4.9e-330"};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // Up to 17 digits with the point anywhere among them: short ones take the quick path, long
    // ones the general one.
    std::string digits = std::to_string(rng() % 100000000000000000ull);
    digits.insert(rng() % (digits.size() + 1), ".");
    cases.push_back(digits);
  }
  for (const std::string& c : cases) {
    // strtod's reading of the text followed by a second number, as two "%lf" scans.
    const std::string line = c + " 1";
    double want[2] = {-1, -1};
    int wantCount = 0;
    for (const char* at = line.c_str(); wantCount < 2; ++wantCount) {
      char* end = nullptr;
      want[wantCount] = std::strtod(at, &end);
      if (end == at) break;
      at = end;
    }
    const std::wstring wide(line.begin(), line.end());
    double got[2] = {-1, -1};
    ASSERT_EQ(tw::model::ScanDoubles(wide.c_str(), got, 2), wantCount) << c;
    for (int k = 0; k < wantCount; ++k)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k])) << c;
    // The same text as bytes.
    double bytes[2] = {-1, -1};
    ASSERT_EQ(tw::model::ScanDoubles(line.c_str(), bytes, 2), wantCount) << c;
    for (int k = 0; k < wantCount; ++k)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(bytes[k]), std::bit_cast<std::uint64_t>(want[k])) << c;
  }
}

TEST(UnitsTest, LinearScaleAndTextByUnit) {
  struct Case {
    bool imperial;
    int unit;
    double scale;
    const wchar_t* text;
  };
  const Case cases[] = {{false, 3, 1.0, L"m"},    {false, 1, 0.001, L"mm"},
                        {true, 1, 0.3048, L"ft"}, {true, 2, 0.3048006096012192, L"usft"},
                        {true, 3, 0.0254, L"\""}, {true, 4, 1609.344, L"mi"},
                        {false, 9, 1.0, L""}};
  for (const Case& k : cases) {
    Units u;
    if (k.imperial) {
      auto* i = new Imperial;
      i->setLinearUnit(k.unit);
      u.setSelectedUnits(i);
    } else {
      auto* m = new Metric;
      m->setLinearUnit(k.unit);
      u.setSelectedUnits(m);
    }
    EXPECT_DOUBLE_EQ(u.getLinearScale(), k.scale);
    EXPECT_EQ(u.getLinearText(), k.text);
  }
  Units none;
  EXPECT_EQ(none.getLinearScale(), 1.0);
  EXPECT_EQ(Written(none), "<Units></Units>");
  auto* m = new Metric;
  none.setSelectedUnits(m);
  none.setSelectedUnits(m);  // the selected system stays alive
  m->setVelocityUnit(2);
  EXPECT_EQ(Written(none), "<Units><Metric></Metric></Units>");
}

TEST(UnitsTest, ImperialUnitsReadBackAsWritten) {
  Imperial i;
  const wchar_t* attrs[] = {L"areaUnit",     L"acre",      L"linearUnit",  L"foot",
                            L"volumeUnit",   L"cubicYard", L"angularUnit", L"decimal degrees",
                            L"pressureUnit", L"bogus",     nullptr};
  i.OnStartElement(attrs);
  EXPECT_EQ(i.getAreaUnit(), 1);
  EXPECT_EQ(i.getLinearUnit(), 1);
  EXPECT_EQ(i.getVolumeUnit(), 5);
  EXPECT_FALSE(i.hasValue_PressureUnit());
  EXPECT_EQ(Written(i),
            "<Imperial areaUnit=\"acre\" linearUnit=\"foot\" volumeUnit=\"cubicYard\" "
            "angularUnit=\"decimal degrees\"></Imperial>");
}

TEST(DocumentRoot, NewDocumentCollectionsAndSwitches) {
  struct Doc : LXDoc {
    void Init() { lowInit(); }
  } doc;
  EXPECT_TRUE(doc.hasValue_Version());
  EXPECT_EQ(doc.getVersion(), L"1.0");
  EXPECT_FALSE(doc.hasValue_Language());
  EXPECT_EQ(doc.getLanguage(), L"English");
  EXPECT_EQ(doc.loadAny(), 0x825u);
  const int want[] = {1, 0, 1, 1, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(doc.getInclude(i), want[i]);
  doc.setIncCgPoints(1);
  EXPECT_EQ(doc.getInclude(5), 1);
  doc.Init();
  doc.units().AddTail(new Units);
  doc.Init();
  EXPECT_TRUE(doc.units().IsEmpty());
  EXPECT_TRUE(doc.units().isLoadedCache());
  doc.DeleteInternals();
  doc.DeleteInternals();
  EXPECT_FALSE(doc.hasCollections());
}

TEST(HeaderElements, ProjectAndApplicationWriteOnlyPresentAttributes) {
  Project p;
  EXPECT_EQ(Written(p), "<Project></Project>");
  p.setName(L"");
  p.setDir(L"\\Jobs\\A");
  EXPECT_EQ(Written(p), "<Project name=\"\"></Project>");
  Application a;
  a.setVersion(L"2");
  EXPECT_EQ(Written(a), "<Application version=\"2\"></Application>");
}

TEST(GeometryList, WritesNamesAndSumsLengths) {
  TestCalc calc;
  CoordGeom g(nullptr);
  g.setName(L"G");
  g.setState(3);
  EXPECT_EQ(Written(g), "<CoordGeom name=\"G\" state=\"existing\"></CoordGeom>");
  EXPECT_EQ(g.getLength(), 0.0);
  auto* line = new Line(&g);
  line->Init();
  line->getStart()->setEasting(0);
  line->getStart()->setNorthing(0);
  line->getEnd()->setEasting(100);
  line->getEnd()->setNorthing(100);
  g.GeomList().AddTail(line);
  EXPECT_NEAR(line->getDir(), 45.0, 1e-12);
  EXPECT_TRUE(line->hasValue_Dir());
  EXPECT_NEAR(line->getLength(), 141.42135623730951, 1e-9);
  EXPECT_FALSE(line->hasValue_Length());
  line->getEnd()->setEasting(0);
  EXPECT_NEAR(line->getLength(), 100.0, 1e-12);
  EXPECT_NEAR(line->getDir(), 45.0, 1e-12);  // kept until recomputed
  line->Validate();
  EXPECT_NEAR(line->getDir(), 0.0, 1e-12);
  auto* chain = new Chain(&g);
  g.GeomList().AddTail(chain);
  EXPECT_NEAR(g.getLength(), 100.0 - 99999999.0, 1e-6);
  EXPECT_STREQ(line->getLabel(), L"line");
  EXPECT_STREQ(CoordGeomType().getLabel(), L"");
}

TEST(GeometryList, LineReadsObjectIdentifierAndCopiesWithoutIt) {
  Line l(static_cast<Object*>(nullptr));
  const wchar_t* attrs[] = {L"oID", L"7", L"length", L"12", nullptr};
  l.OnStartElement(attrs);
  EXPECT_EQ(l.getOID(), L"7");
  l.Init();
  l.getStart()->setEasting(3);
  Line c(&l);
  EXPECT_FALSE(c.hasValue_OID());
  ASSERT_NE(c.getStart(), nullptr);
  EXPECT_NE(c.getStart(), l.getStart());
  EXPECT_EQ(c.getStart()->getEasting(), 3);
  EXPECT_EQ(c.getLength(), 12);
}

TEST(ChainElement, WritesNamesAsTextAndCopiesSomeAttributes) {
  Chain c(nullptr);
  c.setName(L"C1");
  c.setRole(1);
  c.getList().AddTail(L"P1");
  c.getList().AddTail(L"P2");
  EXPECT_EQ(Written(c), "<Chain name=\"C1\" role=\"measured\">P1 P2 </Chain>");
  Chain empty(nullptr);
  EXPECT_EQ(Written(empty), "<Chain></Chain>");
  c.setDesc(L"d");
  c.setState(2);
  Chain copy(nullptr);
  copy.getList().AddTail(L"X");
  copy.Copy(&c);
  EXPECT_FALSE(copy.hasValue_Desc());
  EXPECT_FALSE(copy.hasValue_State());
  EXPECT_EQ(copy.getList().GetCount(), 2);
  EXPECT_EQ(copy.getLength(), -99999999.0);
  PNT out = BlankPnt();
  EXPECT_EQ(copy.getPntAtDistanceOffset(&out, 1, 0), 0);
}

TEST(VerticalProfiles, ReadWriteAndQueries) {
  ProfAlign empty(nullptr);
  EXPECT_EQ(Written(empty), "<ProfAlign></ProfAlign>");
  ParaCurve para(nullptr);
  const wchar_t* pattrs[] = {L"length", L"150", nullptr};
  para.OnStartElement(pattrs);
  para.OnEndElement(L"1200 35.5");
  EXPECT_EQ(Written(para), "<ParaCurve length=\"150.00000000 \">1200.00000000 35.50000000 </ParaCurve>");
  CircCurve circ(nullptr);
  const wchar_t* cattrs[] = {L"radius", L"2000", L"length", L"80", L"desc", L"c", nullptr};
  circ.OnStartElement(cattrs);
  EXPECT_EQ(Written(circ), "<CircCurve length=\"80.00000000 \" radius=\"2000.00000000 \" desc=\"c\"></CircCurve>");
  EXPECT_EQ(ProfAlign::GetStation(&circ), -99999999.0);
  circ.OnEndElement(L"500 12");  // for a reader that hands the text over
  EXPECT_EQ(ProfAlign::GetStation(&circ), 500);
  PVI one(nullptr);
  one.OnEndElement(L"10");
  EXPECT_FALSE(one.hasValue_Northing());
  ParaCurve bad(nullptr);
  const wchar_t* battrs[] = {L"length", L"abc", nullptr};
  bad.OnStartElement(battrs);
  EXPECT_FALSE(bad.hasValue_Length());
  ProfSurf surf(nullptr);
  EXPECT_EQ(ProfAlign::GetStation(&surf), -99999999.0);
  EXPECT_EQ(ProfAlign::GetElev(&para), 35.5);
  EXPECT_EQ(ProfAlign::IsInRange(100, 100, 50), 1);
  EXPECT_EQ(ProfAlign::IsInRange(150, 100, 50), 0);
  UnsymParaCurve u(nullptr), uc(nullptr);
  u.setLengthOut(3);
  uc.Copy(&u);
  EXPECT_TRUE(uc.hasValue_LengthIn());
  EXPECT_EQ(uc.getLengthIn(), 0.0);
}

TEST(VerticalProfiles, CopyReplacesTheElementList) {
  ProfAlign src(nullptr), dst(nullptr);
  src.setName(L"FG");
  auto* p = new PVI(&src.PVIElements());
  p->setStation(1);
  src.PVIElements().AddTail(p);
  auto* c = new CircCurve(&src.PVIElements());
  c->setStation(2);
  src.PVIElements().AddTail(c);
  dst.PVIElements().AddTail(new PVI(&dst.PVIElements()));
  dst.Copy(&src);
  EXPECT_EQ(dst.getName(), L"FG");
  ASSERT_EQ(dst.PVIElements().GetCount(), 2);
  EXPECT_EQ(ProfAlign::GetStation(dst.PVIElements().GetTail()), 2);
}

// The writer stream: a save replaces the file only when it is complete.
struct SaveDir : ::testing::Test {
  fs::path dir;
  void SetUp() override { dir = tw::testing::MakeTempFolder("tw_fstream_"); }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SaveDir, OldFileSurvivesUntilTheNewOneIsComplete) {
  const fs::path file = dir / "job.xml";
  std::ofstream(file) << "old contents";
  {
    FStream s(tw::Utf8ToWide(file.string()).c_str());
    s.write(L"<a>");
    EXPECT_EQ(Read(file), "old contents");
    s.write(L"");
    s.write(nullptr);
    s.write(L"</a>");
    EXPECT_TRUE(s.Close());
  }
  EXPECT_EQ(Read(file), "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a></a>");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(SaveDir, FailedSaveIsReportedAndLeavesNothingBehind) {
  FStream missing(tw::Utf8ToWide((dir / "no" / "such" / "job.xml").string()).c_str());
  missing.write(L"<a/>");
  EXPECT_FALSE(missing.IsGood());
  EXPECT_FALSE(missing.Close());
  // A folder in the way of the target: the rename fails and the folder stays.
  fs::create_directories(dir / "job.xml" / "inside");
  FStream blocked(tw::Utf8ToWide((dir / "job.xml").string()).c_str());
  blocked.write(L"<a/>");
  EXPECT_FALSE(blocked.Close());
  EXPECT_TRUE(fs::is_directory(dir / "job.xml"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The job's LandXML document goes to disk as the settings files do: its contents written to a
// file beside the target and flushed to the disk, then renamed over the target, then the
// folder flushed, so that a power loss leaves the old file or the new one whole. The calls the
// save makes are those the write hook of the fault runs counts (in a process of its own).
TEST_F(SaveDir, ASavedDocumentReachesTheDiskBeforeItReplacesTheOldFile) {
  const fs::path folder = dir / "Job", log = dir / "calls.txt";
  fs::create_directories(folder);
  std::ofstream(folder / "job.xml") << "old contents";
  const pid_t child = fork();
  if (child == 0) {
    if (!tw::faults::ArmWriteHook(dir.string(), 0, log.string())) _exit(2);
    tw::faults::StartCounting();
    FStream s(tw::Utf8ToWide((folder / "job.xml").string()).c_str());
    s.write(L"<LandXML/>");
    _exit(s.Close() ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Read(folder / "job.xml"), "<?xml version=\"1.0\" encoding=\"windows-1252\"?><LandXML/>");
  // "n call path" a line: the writes and the flush of the temporary file, the rename, the
  // folder's flush.
  std::vector<std::string> calls;
  std::istringstream lines(Read(log));
  for (std::string line; std::getline(lines, line);) calls.push_back(line.substr(line.find(' ') + 1));
  ASSERT_GE(calls.size(), 4u) << Read(log);
  const std::string temp = calls[0].substr(calls[0].find(' ') + 1);
  EXPECT_EQ(temp.rfind("Job/job.xml.~", 0), 0u) << Read(log);
  for (std::size_t i = 0; i + 3 < calls.size(); ++i) EXPECT_EQ(calls[i], "write " + temp) << Read(log);
  EXPECT_EQ(calls[calls.size() - 3], "fsync " + temp) << Read(log);
  EXPECT_EQ(calls[calls.size() - 2], "rename Job/job.xml") << Read(log);
  EXPECT_EQ(calls[calls.size() - 1], "fsync Job") << Read(log);
}

TEST_F(SaveDir, AnsiStreamWritesOneBytePerCharacterAndReferencesTheRest) {
  const fs::path file = dir / "a.xml";
  {
    FStream s(tw::Utf8ToWide(file.string()).c_str(), FStream::Encoding::Ansi);
    s.write(L"<a>\u00FC\u0141?</a>");
  }
  EXPECT_EQ(Read(file), "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xFC&#321;?</a>");
}

}  // namespace
