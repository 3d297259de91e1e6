// Surfaces and their definitions: a large surface survives a save and a new reading, the
// written file is valid LandXML, walking the points reports what each point has, and every
// surface element keeps its own engine surface.

#include <gtest/gtest.h>

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/TextCodec.h"
#include "surface/api/kvSurfaceList.h"
#include "testing/Require.h"
#include "tools/model/Definition.h"
#include "tools/model/FStream.h"
#include "tools/model/Surface.h"
#include "tools/model/tests/EngineProbe.h"
#include "testing/TempDeviceRoot.h"

namespace {

namespace fs = std::filesystem;
using namespace tw::model::testing;

// Owns a fresh folder for one test and removes it with its contents on leaving the scope, also
// when a failed ASSERT returns from the test early.
struct TempDir {
  fs::path path;
  TempDir() { path = tw::testing::MakeTempFolder("tw_surface_"); }
  ~TempDir() { fs::remove_all(path); }
};

// Returns the raw status of std::system, whose encoding depends on the platform, so callers
// compare it with 0 only. The command's own output is dropped.
int RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Reads the surfaces of a LandXML file into model elements the way the program's reader
// does: elements are created under the open parent, start tags go to OnStartElement, texts
// to the records, and Pnts and Faces are read only for a definition that asks for them.
class SurfaceReader {
 public:
  // With loadData false the definitions are never asked to load, so the reader keeps only what the
  // start tags hold and passes over points and faces.
  explicit SurfaceReader(bool loadData) : loadData_(loadData) {}
  std::vector<std::unique_ptr<Surface>> surfaces;

  // Parses the whole file in one call, the final 1 telling expat that no more data follows.
  // Surfaces finished before a syntax error stay in the list, so callers have to check the result
  // first.
  bool Read(const fs::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string bytes = buffer.str();
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &SurfaceReader::Start, &SurfaceReader::End);
    // Expat may deliver one text in several pieces, so they are appended here and used only at the
    // end tag. The lambda captures nothing because expat takes a plain function pointer; the
    // reader arrives through the user data.
    XML_SetCharacterDataHandler(parser, [](void* self, const XML_Char* s, int len) {
      static_cast<SurfaceReader*>(self)->text_.append(s, static_cast<size_t>(len));
    });
    const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_ERROR;
    // The error code belongs to the parser and has to be read before the parser is freed.
    if (!ok) error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return ok;
  }

 private:
  static void Start(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<SurfaceReader*>(self)->OnStart(name, atts);
  }
  static void End(void* self, const XML_Char* name) { static_cast<SurfaceReader*>(self)->OnEnd(name); }

  void OnStart(const std::string& name, const XML_Char** atts) {
    text_.clear();
    // Names and values are all converted before any pointer is taken: a growing vector moves its
    // strings, which would leave earlier pointers dangling. The pointers hold for the length of
    // this call only.
    std::vector<std::wstring> wide;
    for (int i = 0; atts[i]; ++i) wide.push_back(tw::Utf8ToWide(atts[i]));
    std::vector<const wchar_t*> a;
    for (const auto& w : wide) a.push_back(w.c_str());
    // The model's start-tag methods walk name and value pairs up to a null pointer, as expat's own
    // list does.
    a.push_back(nullptr);
    if (name == "Surface") {
      surfaces.push_back(std::make_unique<Surface>(nullptr));
      surface_ = surfaces.back().get();
      surface_->OnStartElement(a.data());
    } else if (name == "Definition" && surface_) {
      // The definition is passed to its surface below; definition_ only remembers which one is
      // open.
      definition_ = new Definition(surface_);
      definition_->OnStartElement(a.data());
      // This must happen before the children arrive, since the Pnts and Faces branches ask
      // loadCache() whether to read. Without it getPnts() stays null, and the P elements are
      // passed over as well.
      if (loadData_) definition_->CacheLoad();
      surface_->setDefinition(definition_);
    } else if (name == "Pnts" && definition_ && definition_->loadCache() && !definition_->isLoadedCache()) {
      definition_->setPnts(new LXPnts);
    } else if (name == "P" && definition_ && definition_->getPnts()) {
      // The point stays outside the table until its end tag, because its coordinates are in the
      // element's text, which has not been read yet.
      point_ = new LXP;
      point_->OnStartElement(a.data());
    } else if (name == "Faces" && definition_ && definition_->loadCache() && !definition_->isLoadedCache()) {
      faces_ = new Faces;
      faces_->OnStartElement(a.data());
      // Faces are filed under their name, and a Faces element without one goes under the empty
      // string. The walks below look it up by that key.
      definition_->faces().SetAt(faces_->getName(), faces_);
    } else if (name == "F" && faces_) {
      face_ = std::make_unique<F>();
      face_->OnStartElement(a.data());
    }
  }

  void OnEnd(const std::string& name) {
    std::wstring text = tw::Utf8ToWide(text_);
    // Cleared at each end tag too, so that white space between elements does not run into a later
    // text.
    text_.clear();
    if (name == "P" && point_) {
      point_->OnEndElement(text.data());
      // The id came from the start tag, so the point is complete here and can be inserted under
      // it. From now on the table holds it.
      definition_->getPnts()->getP().Insert(point_);
      point_ = nullptr;
    } else if (name == "F" && faces_ && face_) {
      face_->Parse(text.c_str());
      // Ownership moves from the unique_ptr to the list. A face whose end tag never comes is freed
      // with the reader.
      faces_->Flist().AddTail(face_.release());
    } else if (name == "Faces") {
      faces_ = nullptr;
    } else if (name == "Definition" && definition_) {
      // The definition ends before its surface does, so it is complete when the surface's
      // OnEndElement hands the surface to the engine.
      definition_->OnEndElement();
      definition_ = nullptr;
    } else if (name == "Surface" && surface_) {
      surface_->OnEndElement();
      surface_ = nullptr;
    }
  }

  bool loadData_;
  std::string text_;
  Surface* surface_ = nullptr;
  Definition* definition_ = nullptr;
  LXP* point_ = nullptr;
  Faces* faces_ = nullptr;
  std::unique_ptr<F> face_;
};

// The program's document writes the root and the surface elements around the definition.
void WriteSurfaceFile(const fs::path& file, Surface& surface) {
  FStream out(tw::Utf8ToWide(file.string()).c_str(), FStream::Encoding::Utf8);
  out.write(
      L"<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" "
      L"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      L"xsi:schemaLocation=\"http://www.landxml.org/schema/LandXML-1.2 "
      L"http://www.landxml.org/schema/LandXML-1.2/LandXML-1.2.xsd\" "
      L"date=\"2024-05-01\" time=\"10:20:30\" version=\"1.2\">"
      L"<Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
      L"temperatureUnit=\"celsius\" pressureUnit=\"milliBars\"/></Units><Surfaces><Surface");
  // The Surface tag above is left open so that the name can be added as an escaped attribute
  // before the '>' closes it.
  WriteAttr(out, L"name", surface.getName());
  out.write(L">");
  surface.getDefinition()->toXml(out);
  out.write(L"</Surface></Surfaces></LandXML>");
  // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its own
  // reading step.
  ASSERT_TRUE(out.Close());
}

// A 400 x 250 grid of points (100,000, ids 1 to 100,000, so well past 65,535) triangulated
// into two faces per cell; every 1000th point has no elevation.
constexpr int kCols = 400, kRows = 250;
// Ids start at 1 and run along the rows: column 399 of row 249 gives 249 · 400 + 399 + 1 =
// 100,000. The three functions below recover row and column from id - 1, so the expected values
// need no second table.
int GridId(int col, int row) { return row * kCols + col + 1; }
double GridN(int id) { return 6100000.0 + ((id - 1) / kCols) * 2.5; }
// The extra 0 to 6 mm makes the eastings uneven, so that lost decimals show up. Id 5 is in column
// 4: 350000 + 10 + 0.005 = 350010.005.
double GridE(int id) { return 350000.0 + ((id - 1) % kCols) * 2.5 + 0.001 * (id % 7); }
// Elevations run from 100 to 101.248 and repeat every 97 points. The null value stands for a
// missing elevation in 100 of the points.
double GridZ(int id) { return id % 1000 == 0 ? kNullValue : 100.0 + (id % 97) * 0.013; }

// Builds the whole tree with new and deletes nothing: points go to their table, faces to their
// list, both to the definition and that to the surface.
void BuildGridSurface(Surface& surface) {
  surface.setName(L"Existing ground");
  auto* definition = new Definition(&surface);
  definition->setSurfType(1);
  auto* pnts = new LXPnts;
  for (int id = 1; id <= kCols * kRows; ++id) {
    auto* p = new LXP;
    p->setId(static_cast<std::uint32_t>(id));
    p->setNorthing(GridN(id));
    p->setEasting(GridE(id));
    p->setElevation(GridZ(id));
    pnts->getP().Insert(p);
  }
  definition->setPnts(pnts);
  auto* faces = new Faces;
  // The loops stop one short of the last row and column, as each cell needs a neighbour on both
  // sides. The first cell gives the faces 1 2 401 and 2 402 401, which share the diagonal 2-401
  // and run round in the same sense. There are 399 · 249 cells, so 198,702 faces.
  for (int row = 0; row + 1 < kRows; ++row) {
    for (int col = 0; col + 1 < kCols; ++col) {
      auto* a = new F;
      a->Add(GridId(col, row));
      a->Add(GridId(col + 1, row));
      a->Add(GridId(col, row + 1));
      faces->Flist().AddTail(a);
      auto* b = new F;
      b->Add(GridId(col + 1, row));
      b->Add(GridId(col + 1, row + 1));
      b->Add(GridId(col, row + 1));
      faces->Flist().AddTail(b);
    }
  }
  definition->faces().SetAt(L"", faces);
  surface.setDefinition(definition);
}

TEST(SurfaceDefinition, AHundredThousandPointSurfaceSurvivesSaveAndReadingBack) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  const fs::path schema = fs::path(TW_SHARED_DATA_DIR) / "landxml/schema/LandXML-1.2.xsd";
  TW_REQUIRE(fs::exists(schema), "the shared data's LandXML schema " + schema.string());
  TempDir dir;
  const fs::path file = dir.path / "ground.xml";
  {
    // The original is destroyed before reading begins, so the values checked below can come only
    // from the file.
    Surface original(nullptr);
    BuildGridSurface(original);
    WriteSurfaceFile(file, original);
  }
  EXPECT_EQ(RunQuiet("xmllint --noout '" + file.string() + "'"), 0) << "not well formed";
  EXPECT_EQ(RunQuiet("xmllint --noout --schema '" + schema.string() + "' '" + file.string() + "'"), 0)
      << "not valid against the LandXML schema";

  SurfaceReader reader(true);
  std::string error;
  ASSERT_TRUE(reader.Read(file, error)) << error;
  ASSERT_EQ(reader.surfaces.size(), 1u);
  Definition* definition = reader.surfaces[0]->getDefinition();
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->getSurfType(), 1);
  LXPnts* pnts = definition->getPnts();
  ASSERT_NE(pnts, nullptr);
  ASSERT_EQ(pnts->getP().GetCount(), kCols * kRows);

  int seen = 0;
  int id = 0;
  double n = 0, e = 0, z = 0;
  ASSERT_EQ(pnts->PListStart(), 1);
  while (pnts->GetNextP(&id, &n, &e, &z)) {
    ++seen;
    // Expected values are worked out from the id the walk returns, so this loop checks that each
    // id kept its own coordinates; the count after it checks that no point was lost.
    ASSERT_NEAR(n, GridN(id), 1e-8) << id;
    ASSERT_NEAR(e, GridE(id), 1e-8) << id;
    // The null value is a marker and not a measurement, so it is compared exactly. It must come
    // back as such and not as a height of 0.
    if (GridZ(id) == kNullValue) ASSERT_EQ(z, kNullValue) << "point " << id << " has no elevation";
    else ASSERT_NEAR(z, GridZ(id), 1e-8) << id;
  }
  EXPECT_EQ(seen, kCols * kRows);
  // Ids a 16-bit key would have folded onto each other stay apart.
  ASSERT_EQ(pnts->LookupP(65541, &n, &e, &z), 1);
  // 65541 - 65536 = 5, so in 16 bits both ids would be 5. Their eastings differ clearly:
  // 350850.000 for id 65541 and 350010.005 for id 5.
  EXPECT_NEAR(e, GridE(65541), 1e-8);
  ASSERT_EQ(pnts->LookupP(5, &n, &e, &z), 1);
  EXPECT_NEAR(e, GridE(5), 1e-8);

  ASSERT_EQ(definition->faces().GetCount(), 1);
  Faces* faces = nullptr;
  ASSERT_TRUE(definition->faces().Lookup(L"", faces));
  EXPECT_EQ(faces->Flist().GetCount(), 2 * (kCols - 1) * (kRows - 1));
  int a = 0, b = 0, c = 0, d = -7;
  ASSERT_EQ(faces->FListStart(), 1);
  // The first face walked is the first one added, so the list order survives the file as well.
  ASSERT_EQ(faces->GetNextFList(&a, &b, &c, &d), 1);
  EXPECT_EQ(a, GridId(0, 0));
  EXPECT_EQ(b, GridId(1, 0));
  EXPECT_EQ(c, GridId(0, 1));
  EXPECT_EQ(d, -7);  // a triangle has no fourth vertex
}

// The faces of every surface of a file in walk order, as "a b c" with " hidden" after a hidden one.
std::vector<std::string> WalkFaces(const std::vector<std::unique_ptr<Surface>>& surfaces) {
  std::vector<std::string> out;
  for (const auto& surface : surfaces) {
    Faces* faces = nullptr;
    // Only faces under the empty name are walked; a surface without a definition or without such
    // faces adds nothing.
    if (!surface->getDefinition() || !surface->getDefinition()->faces().Lookup(L"", faces)) continue;
    int a = 0, b = 0, c = 0, d = 0, hidden = -1;
    // The walk ends at the first 0 from GetNextFList. A face with fewer than three vertices also
    // gives 0, so this helper suits only files whose faces are all complete.
    for (int more = faces->FListStart(); more && faces->GetNextFList(&a, &b, &c, &d, &hidden);) {
      out.push_back(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + (hidden ? " hidden" : ""));
    }
  }
  return out;
}

TEST(SurfaceDefinition, HiddenFacesStayHiddenThroughReadingWritingAndCopying) {
  // A real file whose surfaces mark the faces outside their boundaries with i="1".
  const fs::path source = fs::path(TW_SHARED_DATA_DIR) / "landxml/samples/lutra_Example_Clean.xml";
  TW_REQUIRE(fs::exists(source), "the shared data's " + source.string());
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  std::vector<std::string> expected;
  {
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    // The expected list is cut from the raw text, without the reader, so that a mistake in the
    // reader cannot hide in both lists.
    for (std::size_t at = 0; (at = xml.find("<F", at)) != std::string::npos; ++at) {
      // "<F" also begins "<Faces"; only a blank or '>' after it makes it a face.
      if (xml[at + 2] != ' ' && xml[at + 2] != '>') continue;
      const std::size_t close = xml.find('>', at), end = xml.find("</F>", close);
      const std::string tag = xml.substr(at, close - at);
      // The text between the tags is taken as it stands, so the file has to separate the three ids
      // with single blanks to equal the output of WalkFaces.
      expected.push_back(xml.substr(close + 1, end - close - 1) +
                         (tag.find("i=\"1\"") != std::string::npos ? " hidden" : ""));
    }
  }
  // Makes sure the sample still has hidden faces and that the scan found them; otherwise two lists
  // without any mark could agree and prove nothing.
  ASSERT_EQ(std::count_if(expected.begin(), expected.end(),
                          [](const std::string& f) { return f.find("hidden") != std::string::npos; }),
            64);

  SurfaceReader reader(true);
  std::string error;
  ASSERT_TRUE(reader.Read(source, error)) << error;
  EXPECT_EQ(WalkFaces(reader.surfaces), expected);

  // Written back, each surface is valid LandXML and reads back with the same hidden faces.
  TempDir dir;
  const fs::path schema = fs::path(TW_SHARED_DATA_DIR) / "landxml/schema/LandXML-1.2.xsd";
  // Collects the surfaces of all the written files in their first order, so one comparison with
  // the same expected list covers them together.
  std::vector<std::unique_ptr<Surface>> again;
  for (std::size_t i = 0; i < reader.surfaces.size(); ++i) {
    const fs::path file = dir.path / ("s" + std::to_string(i) + ".xml");
    WriteSurfaceFile(file, *reader.surfaces[i]);
    EXPECT_EQ(RunQuiet("xmllint --noout --schema '" + schema.string() + "' '" + file.string() + "'"), 0)
        << "not valid against the LandXML schema";
    SurfaceReader back(true);
    ASSERT_TRUE(back.Read(file, error)) << error;
    // The surfaces are moved out because the reader that owns them ends with each pass of the
    // loop.
    for (auto& s : back.surfaces) again.push_back(std::move(s));
  }
  EXPECT_EQ(WalkFaces(again), expected);

  // A copy keeps the mark, and a start tag's i sets or clears it.
  F hidden;
  const wchar_t* hide[] = {L"n", L"0 2 3", L"i", L"1", nullptr};
  // The mark comes from the start tag and the vertices from the text, so parsing the text must
  // leave the mark alone.
  hidden.OnStartElement(hide);
  hidden.Parse(L"2 4 3");
  // The copy constructor and Copy are separate ways to duplicate a face, and each has to carry the
  // mark.
  F copy(hidden), assigned;
  assigned.Copy(hidden);
  EXPECT_TRUE(copy.isHidden());
  EXPECT_TRUE(assigned.isHidden());
  FStream out;
  assigned.toXml(out);
  // The neighbour list given as n above is not written back; only the mark and the vertices are.
  EXPECT_EQ(out.Bytes(), "<F i=\"1\">2 4 3</F>");
  const wchar_t* show[] = {L"i", L"0", nullptr};
  assigned.OnStartElement(show);
  EXPECT_FALSE(assigned.isHidden());
}

TEST(SurfaceDefinition, AFirstReadingSkipsPointsAndFacesAndUnloadingKeepsTheFaces) {
  TempDir dir;
  const fs::path file = dir.path / "small.xml";
  {
    Surface original(nullptr);
    original.setName(L"Small");
    auto* definition = new Definition(&original);
    definition->setSurfType(1);
    auto* pnts = new LXPnts;
    for (int i = 1; i <= 3; ++i) {
      auto* p = new LXP;
      p->setId(i);
      p->setNorthing(i);
      // No elevation is set, so these points are written with two coordinates.
      p->setEasting(i * 2);
      pnts->getP().Insert(p);
    }
    definition->setPnts(pnts);
    auto* faces = new Faces;
    auto* f = new F;
    f->Parse(L"1 2 3");
    faces->Flist().AddTail(f);
    definition->faces().SetAt(L"", faces);
    original.setDefinition(definition);
    WriteSurfaceFile(file, original);
  }
  std::string error;
  // A scan without loading still takes the definition's attributes, such as the surface type,
  // while its point table stays null.
  SurfaceReader scan(false);
  ASSERT_TRUE(scan.Read(file, error)) << error;
  EXPECT_EQ(scan.surfaces[0]->getDefinition()->getPnts(), nullptr);
  EXPECT_EQ(scan.surfaces[0]->getDefinition()->getSurfType(), 1);

  SurfaceReader full(true);
  ASSERT_TRUE(full.Read(file, error)) << error;
  Definition* definition = full.surfaces[0]->getDefinition();
  ASSERT_NE(definition->getPnts(), nullptr);
  // Unloading through the surface frees the points but not the definition, so the pointer taken
  // above remains good. The faces remain as well.
  full.surfaces[0]->CacheUnload();
  EXPECT_EQ(definition->getPnts(), nullptr);
  EXPECT_EQ(definition->faces().GetCount(), 1);
  definition->CacheUnload();  // not loaded any more: nothing happens
  EXPECT_EQ(definition->faces().GetCount(), 1);
}

TEST(SurfaceDefinition, PointAndFaceRecordsParseAsTheFileHasThem) {
  struct Case {
    const wchar_t* text;
    bool hasPosition;
    bool hasElevation;
  };
  // One number is no position at all, and two give a position without elevation. A missing third
  // number must not turn into a height of 0.
  const Case points[] = {{L"10 20 30", true, true}, {L"10 20", true, false}, {L"10", false, false}};
  for (const Case& k : points) {
    LXP p;
    // 4294967295 is 2³² - 1, the largest id 32 bits can hold; a signed conversion would not keep
    // it.
    const wchar_t* attrs[] = {L"id", L"4294967295", nullptr};
    p.OnStartElement(attrs);
    std::wstring text = k.text;
    p.OnEndElement(text.data());
    EXPECT_EQ(p.getId(), 4294967295u);
    EXPECT_EQ(p.DoubleCollection::hasValue_Northing(), k.hasPosition) << k.text;
    EXPECT_EQ(p.DoubleCollection::hasValue_Elevation(), k.hasElevation) << k.text;
  }
  EXPECT_EQ(LXP::ParseId(L"4294967296"), 0u);  // does not fit: no id rather than a wrapped one
  EXPECT_EQ(LXP::ParseId(L"-3"), 0u);
  LXP none;
  EXPECT_FALSE(none.hasValue_Id());

  const struct {
    const wchar_t* text;
    // Parsing is all or nothing: too few vertices, a word among them or an id of 0 leaves the face
    // empty, without the ids read before the bad one. Zero cannot be a vertex, because it is what
    // ParseId returns for no id.
    int size;
  } faces[] = {{L"1 2 3", 3}, {L"1 2 3 4", 4}, {L"1 2", 0}, {L"1 x 3", 0}, {L"1 2 0", 0}};
  for (const auto& k : faces) {
    F f;
    f.Parse(k.text);
    EXPECT_EQ(f.GetSize(), k.size) << k.text;
  }
}

TEST(SurfaceDefinition, WalkingPointsReportsAMissingElevationAndShortFacesAreSkipped) {
  LXPnts pnts;
  auto* withZ = new LXP;
  withZ->setId(1);
  withZ->setNorthing(1);
  withZ->setEasting(2);
  withZ->setElevation(55.5);
  pnts.getP().Insert(withZ);
  auto* withoutZ = new LXP;
  withoutZ->setId(2);
  withoutZ->setNorthing(3);
  withoutZ->setEasting(4);
  pnts.getP().Insert(withoutZ);
  int id = 0;
  double n = 0, e = 0, z = 0;
  ASSERT_EQ(pnts.PListStart(), 1);
  ASSERT_EQ(pnts.GetNextP(&id, &n, &e, &z), 1);
  EXPECT_EQ(z, 55.5);
  // The same variables are passed again on purpose: z still holds 55.5, so a walk that skipped
  // writing it would be noticed.
  ASSERT_EQ(pnts.GetNextP(&id, &n, &e, &z), 1);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(z, kNullValue) << "the previous point's elevation leaked into a point without one";
  EXPECT_EQ(pnts.GetNextP(&id, &n, &e, &z), 0);
  // An id that is not in the table gives 0.
  EXPECT_EQ(pnts.LookupP(3, &n, &e, &z), 0);

  Faces faces;
  auto* shortFace = new F;
  // Built with Add because Parse would leave a face of two vertices empty, while Add takes them
  // without checking the number.
  shortFace->Add(1);
  shortFace->Add(2);
  faces.Flist().AddTail(shortFace);
  auto* triangle = new F;
  triangle->Parse(L"4 5 6");
  faces.Flist().AddTail(triangle);
  int a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(faces.FListStart(), 1);
  // The walk moves past the short face even though it returns 0, so the next call reaches the
  // triangle. A single 0 therefore does not prove that the list has ended.
  EXPECT_EQ(faces.GetNextFList(&a, &b, &c, &d), 0);
  EXPECT_EQ(faces.GetNextFList(&a, &b, &c, &d), 1);
  EXPECT_EQ(c, 6);
  EXPECT_EQ(faces.GetNextFList(&a, &b, &c, &d), 0);
}

// The point table keeps the file's order through a replaced and a forgotten id, and finds
// ids in large steps (whole blocks of the index) as well as in runs.
TEST(SurfaceDefinition, PointTableKeepsFileOrderAndFindsIdsOfAnySpacing) {
  PCollection table;
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 1; i <= 3000; ++i) ids.push_back(i);
  // The shift binds tighter than the or, and i << 6 is at most 192,000, below 2²⁰, so the bits do
  // not overlap: the ids are 1,048,640, 1,048,704 and so on in steps of 64.
  for (std::uint32_t i = 1; i <= 3000; ++i) ids.push_back(1u << 20 | i << 6);
  ids.push_back(0xFFFFFFFFu);
  for (std::uint32_t id : ids) {
    auto* p = new LXP;
    p->setId(id);
    // The northing is derived from the id, so a lookup that lands on the wrong record can be
    // recognised later.
    p->setNorthing(id % 100003u);
    ASSERT_TRUE(table.Insert(p));
  }
  auto* again = new LXP;
  again->setId(2);
  again->setNorthing(-2);
  ASSERT_TRUE(table.Insert(again));  // replaces the first record of id 2 in its place
  LXP* third = nullptr;
  ASSERT_TRUE(table.Lookup(3, third));
  ASSERT_TRUE(table.RemoveKey(3));  // the record is the caller's again
  delete third;
  EXPECT_FALSE(table.RemoveKey(3));
  LXP* forgotten = nullptr;
  EXPECT_FALSE(table.Lookup(3, forgotten));
  // 3000 + 3000 + 1 ids less the removed one make 6000. Replacing id 2 does not change the count.
  ASSERT_EQ(table.GetCount(), static_cast<int>(ids.size()) - 1);

  std::vector<std::uint32_t> walked;
  // GetNextAssoc returns the current entry and moves pos on; pos becomes null after the last
  // entry, which ends the loop.
  for (POSITION pos = table.GetStartPosition(); pos;) {
    std::uint32_t id = 0;
    LXP* p = nullptr;
    table.GetNextAssoc(pos, id, p);
    ASSERT_EQ(p->getId(), id);
    walked.push_back(id);
  }
  std::vector<std::uint32_t> want = ids;
  // Index 2 holds id 3, the removed one. Id 2 keeps its old place in the walk although its record
  // was replaced.
  want.erase(want.begin() + 2);
  EXPECT_EQ(walked, want);
  for (std::uint32_t id : want) {
    LXP* p = nullptr;
    ASSERT_TRUE(table.Lookup(id, p)) << id;
    EXPECT_EQ(p->getNorthing(), id == 2 ? -2.0 : static_cast<double>(id % 100003u));
  }
  LXP* none = nullptr;
  // The stepped ids begin at i = 1, so 2²⁰ itself was never inserted, though its nearest neighbour
  // is only 64 away.
  EXPECT_FALSE(table.Lookup(1u << 20, none));
}

TEST(SurfaceDefinition, SummaryValuesAreTakenOnlyWhenTheyParse) {
  Definition d(nullptr);
  // One value that parses, one that does not, and a type given by name. "high" must leave the
  // maximum unmarked instead of giving 0, and "TIN" becomes type 1, the same number the other
  // tests set directly.
  const wchar_t* attrs[] = {L"area2DSurf", L"12.5", L"ELEVMAX", L"high", L"surfType", L"TIN", nullptr};
  d.OnStartElement(attrs);
  EXPECT_TRUE(d.hasValue_Area2DSurf());
  EXPECT_EQ(d.getArea2DSurf(), 12.5);
  EXPECT_FALSE(d.hasValue_ElevMax());
  EXPECT_EQ(d.getSurfType(), 1);
}

// The engine knows a surface by its name without dots and blanks, letter case ignored.
class SurfaceHandOff : public ::testing::Test {
 protected:
  void SetUp() override { EngineStart(); }
  // The engine's state outlives a single test, so the working point count is set back to 0 for the
  // next one.
  void TearDown() override { EngineSetWorkingPointCount(0); }
};

TEST_F(SurfaceHandOff, ASurfaceIsHandedToTheEngineOnceUnderItsSafeName) {
  Surface s(nullptr);
  const wchar_t* attrs[] = {L"name", L"North Pad.final", L"OID", L"X1", nullptr};
  s.OnStartElement(attrs);
  EXPECT_FALSE(s.hasValue_OID());
  EXPECT_EQ(s.getNameSafe(), L"NorthPadfinal");
  // Kind 0 means that the engine does not know the name. Reading the start tag alone registers
  // nothing; that waits for the end tag.
  EXPECT_EQ(kvGetSurfaceKind("NorthPadfinal"), 0);
  s.OnEndElement();
  // A second end must find the surface already handed over. Registering again would collide with
  // its own name and give it a suffix, which the name check below would show.
  s.OnEndElement();
  EXPECT_EQ(kvGetSurfaceKind("NORTHPADFINAL"), kKvSurfaceKindXml);
  EXPECT_STREQ(s.getNameChar(), "NorthPadfinal");
}

TEST_F(SurfaceHandOff, SurfacesWhoseSafeNamesCollideGetEngineSurfacesOfTheirOwn) {
  Surface first(nullptr), second(nullptr), third(nullptr);
  first.setName(L"North Pad.final");
  second.setName(L"NorthPad final");
  third.setName(L"northpadfinal");
  // The order of the hand-overs decides the names: the first keeps the plain one, and later ones
  // get the next free number from 2 on. The third differs only in letter case and still collides,
  // but keeps its own spelling before the suffix.
  first.OnEndElement();
  second.OnEndElement();
  third.AddUserSurface();
  EXPECT_EQ(first.getNameSafe(), L"NorthPadfinal");
  EXPECT_EQ(second.getNameSafe(), L"NorthPadfinal_2");
  EXPECT_EQ(third.getNameSafe(), L"northpadfinal_3");
  EXPECT_EQ(kvGetSurfaceKind("NorthPadfinal_2"), kKvSurfaceKindXml);
  EXPECT_EQ(kvGetSurfaceKind("northpadfinal_3"), kKvSurfaceKindRealtime);
}

TEST_F(SurfaceHandOff, DestroyingASurfaceDropsOnlyItsOwnEngineSurface) {
  // A count other than 0 shows whether destroying a surface also empties the engine's working
  // surface.
  EngineSetWorkingPointCount(3);
  auto kept = std::make_unique<Surface>(nullptr);
  kept->setName(L"Design");
  kept->OnEndElement();
  // Puts a surface of this name into the engine itself, so that its removal can be observed apart
  // from the registration.
  EngineAddSurface("Design");
  {
    // Same safe name, never handed over: it must not take the other surface with it.
    Surface stray(nullptr);
    stray.setName(L"De sign");
  }
  EXPECT_TRUE(EngineHasSurface("Design"));
  EXPECT_EQ(kvGetSurfaceKind("Design"), kKvSurfaceKindXml);
  {
    Surface other(nullptr);
    other.setName(L"Des.ign");
    other.OnEndElement();  // registered as Design_2
    // The engine surface has to carry the suffixed name, as that is the one this element holds and
    // drops at the end of the block.
    EngineAddSurface("Design_2");
  }
  EXPECT_FALSE(EngineHasSurface("Design_2"));
  EXPECT_TRUE(EngineHasSurface("Design"));
  EXPECT_EQ(EngineWorkingPointCount(), 3) << "the engine's working surface was emptied";
  // The holder of the plain name goes last. Now both the engine surface and the registration must
  // disappear, with the working points still in place.
  kept.reset();
  EXPECT_FALSE(EngineHasSurface("Design"));
  EXPECT_EQ(kvGetSurfaceKind("Design"), 0);
  EXPECT_EQ(EngineWorkingPointCount(), 3);
  // With the first holder gone, the name is free again.
  Surface again(nullptr);
  again.setName(L"Design");
  EXPECT_EQ(again.getNameSafe(), L"Design");
}

TEST(SurfaceGroups, VolumesAreEmptyAndWriteInTheirOrder) {
  Surfaces group(nullptr);
  const wchar_t* attrs[] = {L"name", L"All", L"state", L"proposed", nullptr};
  group.OnStartElement(attrs);
  EXPECT_EQ(group.getName(), L"All");
  EXPECT_TRUE(group.hasValue_State());
  EXPECT_EQ(group.surfvolumes().GetCount(), 0);
  SurfVolume v;
  v.setName(L"V");
  v.setVolCut(12.5);
  v.setSurfBase(L"EG");
  FStream s;
  v.toXml(s);
  // The attributes come out in the element's fixed order and not in the order of the setters
  // above, and only values that were set are written.
  EXPECT_EQ(s.Bytes(), "<SurfVolume surfBase=\"EG\" volCut=\"12.50000000 \" name=\"V\"></SurfVolume>");
}

}  // namespace
