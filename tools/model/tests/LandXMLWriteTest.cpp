// A document built from the model's elements is written as LandXML that real peers accept:
// xmllint finds it well formed and valid against the LandXML 1.2 schema, and expat (the
// parser the program imports with) gives every name and description back unchanged.

#include <gtest/gtest.h>

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/TextCodec.h"
#include "testing/Require.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/Curve.h"
#include "tools/model/FStream.h"
#include "tools/model/LXDoc.h"
#include "tools/model/PntList2D.h"
#include "tools/model/PointType.h"
#include "tools/model/Profiles.h"
#include "tools/model/Project.h"
#include "tools/model/Spiral.h"
#include "tools/model/Units.h"
#include "tools/model/Chain.h"
#include "tools/model/tests/TestCalc.h"
#include "testing/TempDeviceRoot.h"

namespace {

using tw::model::testing::TestCalc;
namespace fs = std::filesystem;

// Text a surveyor may type: markup characters, quotes, non-ASCII letters (some outside the
// ANSI code page) and a line break.
const wchar_t* const kHardName = L"A&B <C> \"D\" 'E' Gr\u00FC\u00DFe \u0141\u00F3d\u017A \u00B0";
const wchar_t* const kHardDesc = L"line one\nline\ttwo & <three>";

struct TempDir {
  fs::path path;
  TempDir() { path = tw::testing::MakeTempFolder("tw_model_"); }
  ~TempDir() { fs::remove_all(path); }
};

int RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::wstring Wide(const fs::path& p) { return tw::Utf8ToWide(p.string()); }

// The program's document writes the root element; the test does the same around the model.
void WriteDocument(const fs::path& file, FStream::Encoding encoding, LXDoc& doc) {
  TestCalc calc;
  FStream out(Wide(file).c_str(), encoding);
  out.write(
      L"<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" "
      L"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      L"xsi:schemaLocation=\"http://www.landxml.org/schema/LandXML-1.2 "
      L"http://www.landxml.org/schema/LandXML-1.2/LandXML-1.2.xsd\" "
      L"date=\"2024-05-01\" time=\"10:20:30\" version=\"1.2\">");
  doc.units().toXml(out);
  doc.project().toXml(out);
  doc.application().toXml(out);

  out.write(L"<Alignments><Alignment name=\"CL\" length=\"250.0\" staStart=\"0.0\">");
  CoordGeom geom(nullptr);
  auto* line = new Line(&geom);
  line->Init();
  line->getStart()->setEasting(0);
  line->getStart()->setNorthing(-100);
  line->getEnd()->setEasting(0);
  line->getEnd()->setNorthing(0);
  line->setName(kHardName);
  line->setDesc(kHardDesc);
  line->setOID(L"7");
  line->Validate();
  geom.GeomList().AddTail(line);
  auto* curve = new Curve(&geom);
  curve->Init();
  curve->setDirStart(0);
  curve->setRadius(100);
  curve->setLength(50);
  curve->setName(kHardName);
  curve->setCrvType(1);
  curve->CalcCurv();
  geom.GeomList().AddTail(curve);
  auto* spiral = new Spiral(&geom);
  spiral->Init();
  spiral->setRadiusEnd(200);
  spiral->setLength(100);
  spiral->setDesc(kHardDesc);
  spiral->CalcSpiral();
  geom.GeomList().AddTail(spiral);
  auto* chain = new Chain(&geom);
  chain->setName(L"C1");
  chain->setRole(1);
  chain->getList().AddTail(L"P1");
  chain->getList().AddTail(L"P2");
  geom.GeomList().AddTail(chain);
  geom.setName(L"H&V");
  geom.toXml(out);

  out.write(L"<Profile>");
  ProfAlign prof(nullptr);
  prof.setName(L"FG <design>");
  auto* pvi = new PVI(&prof.PVIElements());
  pvi->setStation(0);
  pvi->setElevation(50);
  prof.PVIElements().AddTail(pvi);
  auto* para = new ParaCurve(&prof.PVIElements());
  para->setStation(120);
  para->setElevation(52.5);
  para->setLength(80);
  para->setDesc(L"sag 'A'");
  prof.PVIElements().AddTail(para);
  auto* circ = new CircCurve(&prof.PVIElements());
  circ->setStation(200);
  circ->setElevation(51);
  circ->setLength(40);
  circ->setRadius(2000);
  prof.PVIElements().AddTail(circ);
  prof.toXml(out);
  ProfSurf surf(nullptr);
  surf.setName(L"EG");
  auto* list = new PntList2D(&surf);
  list->OnEndElement(L"0 49.5\n100 50.25\t200 51");
  surf.getPntList2D().AddTail(list);
  surf.toXml(out);
  out.write(L"</Profile></Alignment></Alignments></LandXML>");
  ASSERT_TRUE(out.Close());
}

void FillDocument(LXDoc& doc) {
  auto* units = new Units;
  auto* metric = new Metric;
  metric->setAreaUnit(1);
  metric->setLinearUnit(3);
  metric->setVolumeUnit(1);
  metric->setTemperatureUnit(1);
  metric->setPressureUnit(3);
  metric->setAngularUnit(3);
  metric->setDirectionUnit(3);
  units->setSelectedUnits(metric);
  doc.units().AddTail(units);
  auto* project = new Project;
  project->setName(kHardName);
  project->setDesc(kHardDesc);
  project->setState(3);
  doc.project().SetAt(project->getName(), project);
  auto* app = new Application;
  app->setName(L"Field & Stake");
  app->setManufacturer(L"Sm\u00F8rebr\u00F8d \"Survey\"");
  app->setVersion(L"2.0");
  doc.application().AddTail(app);
}

class TestDoc : public LXDoc {
 public:
  TestDoc() { lowInit(); }
  ~TestDoc() override { DeleteInternals(); }
};

// Collects each element's attributes (UTF-8 decoded to wide) and text, as expat gives them.
struct ParsedElement {
  std::wstring name;
  std::vector<std::wstring> attributes;  // name, value, name, value
  std::wstring text;
};

bool ParseWithExpat(const fs::path& file, std::vector<ParsedElement>& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  struct State {
    std::vector<ParsedElement>* out;
    std::vector<size_t> open;
  } state{&out, {}};
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** atts) {
        auto* s = static_cast<State*>(data);
        ParsedElement e;
        e.name = tw::Utf8ToWide(name);
        for (int i = 0; atts[i]; ++i) e.attributes.push_back(tw::Utf8ToWide(atts[i]));
        s->open.push_back(s->out->size());
        s->out->push_back(e);
      },
      [](void* data, const XML_Char*) { static_cast<State*>(data)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int len) {
    auto* s = static_cast<State*>(data);
    if (!s->open.empty()) (*s->out)[s->open.back()].text += tw::Utf8ToWide(std::string(text, static_cast<size_t>(len)));
  });
  const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_ERROR;
  if (!ok) error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return ok;
}

const ParsedElement* Find(const std::vector<ParsedElement>& all, const wchar_t* name) {
  for (const auto& e : all)
    if (e.name == name) return &e;
  return nullptr;
}

std::vector<const wchar_t*> AttributeArray(const ParsedElement& e) {
  std::vector<const wchar_t*> a;
  for (const auto& s : e.attributes) a.push_back(s.c_str());
  a.push_back(nullptr);
  return a;
}

TEST(LandXMLWrite, WrittenDocumentIsWellFormedAndValidAgainstTheSchema) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  TempDir dir;
  TestDoc doc;
  FillDocument(doc);
  const fs::path file = dir.path / "job.xml";
  WriteDocument(file, FStream::Encoding::Utf8, doc);
  EXPECT_EQ(RunQuiet("xmllint --noout '" + file.string() + "'"), 0);
  const fs::path schema = fs::path(TW_SHARED_DATA_DIR) / "landxml/schema/LandXML-1.2.xsd";
  TW_REQUIRE(fs::exists(schema), "the shared data's LandXML schema " + schema.string());
  EXPECT_EQ(RunQuiet("xmllint --noout --schema '" + schema.string() + "' '" + file.string() + "'"), 0);
}

TEST(LandXMLWrite, NamesAndDescriptionsSurviveWriteAndReadBack) {
  TempDir dir;
  TestDoc doc;
  FillDocument(doc);
  const fs::path file = dir.path / "job.xml";
  WriteDocument(file, FStream::Encoding::Utf8, doc);

  std::vector<ParsedElement> parsed;
  std::string error;
  ASSERT_TRUE(ParseWithExpat(file, parsed, error)) << error;

  const ParsedElement* line = Find(parsed, L"Line");
  ASSERT_NE(line, nullptr);
  TestCalc calc;
  Line back(static_cast<Object*>(nullptr));
  auto attrs = AttributeArray(*line);
  back.OnStartElement(attrs.data());
  EXPECT_EQ(back.getName(), kHardName);
  EXPECT_EQ(back.getDesc(), kHardDesc);
  EXPECT_EQ(back.getOID(), L"7");

  const ParsedElement* spiral = Find(parsed, L"Spiral");
  ASSERT_NE(spiral, nullptr);
  Spiral sback(static_cast<Object*>(nullptr));
  auto sattrs = AttributeArray(*spiral);
  sback.OnStartElement(sattrs.data());
  EXPECT_EQ(sback.getDesc(), kHardDesc);
  EXPECT_TRUE(sback.radiusStartIsInfinite());

  const ParsedElement* project = Find(parsed, L"Project");
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->attributes.at(1), kHardName);

  const ParsedElement* app = Find(parsed, L"Application");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->attributes.at(3), L"Sm\u00F8rebr\u00F8d \"Survey\"");

  // The number list written from a pretty-printed text keeps every value.
  const ParsedElement* list = Find(parsed, L"PntList2D");
  ASSERT_NE(list, nullptr);
  PntList2D again(nullptr);
  again.OnEndElement(list->text.c_str());
  EXPECT_EQ(again.getCollection().GetSize(), 6);

  const ParsedElement* metric = Find(parsed, L"Metric");
  ASSERT_NE(metric, nullptr);
  Metric m;
  auto mattrs = AttributeArray(*metric);
  m.OnStartElement(mattrs.data());
  EXPECT_EQ(m.getVolumeUnit(), 1);
  EXPECT_EQ(m.getPressureUnit(), 3);
}

TEST(LandXMLWrite, AnsiDocumentNamesItsEncodingAndLosesNoCharacter) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  TempDir dir;
  TestDoc doc;
  FillDocument(doc);
  const fs::path file = dir.path / "job1252.xml";
  WriteDocument(file, FStream::Encoding::Ansi, doc);
  std::ifstream in(file, std::ios::binary);
  std::string head(60, '\0');
  in.read(head.data(), 60);
  EXPECT_EQ(head.rfind("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", 0), 0u);
  // xmllint reads it in the declared code page and writes the value back as UTF-8.
  const fs::path value = dir.path / "name.txt";
  const std::string command = "xmllint --xpath 'string(//*[local-name()=\"Project\"]/@name)' '" + file.string() +
                              "' > '" + value.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream vin(value, std::ios::binary);
  std::stringstream v;
  v << vin.rdbuf();
  std::string got = v.str();
  if (!got.empty() && got.back() == '\n') got.pop_back();
  EXPECT_EQ(tw::Utf8ToWide(got), kHardName);
}

}  // namespace
