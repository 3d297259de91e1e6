// DXF import: the reader, sections and layer table, the entities, the failures that must
// leave the job as it was, and the shared peer files read against ezdxf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/tests/MapFixture.h"
#include "platform/framework/values/CString.h"
#include "platform/graphics/db/Database.h"
#include "testing/PeerTool.h"

namespace fs = std::filesystem;

namespace {

// The importer reports errors as wide text; UTF-8 lets gtest print it and lets the tests search it
// with std::string::find.
std::string Utf8(const std::wstring& s) { return CString(s.c_str()).ToUtf8(); }

// Binary mode hands the importer the file's bytes as they are, line ends included. A file that
// can't be opened gives an empty string, which the importer refuses, so a missing test file shows
// up as a failed Import.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Group code / value pairs as a DXF text.
std::string Dxf(std::initializer_list<std::pair<int, std::string>> groups, bool eof = true) {
  // Each group becomes two lines, so {0, "LINE"} alone gives "0\nLINE\n0\nEOF\n". With eof false
  // the text stops after the last group, so that a caller can append its own ending or test a file
  // that lacks one.
  std::string s;
  for (const auto& [c, v] : groups) s += std::to_string(c) + "\n" + v + "\n";
  if (eof) s += "0\nEOF\n";
  return s;
}

// The layout of xyz depends on type: a marker holds 3 numbers, a polyline 3 per vertex, a circular
// arc 9 (start, middle, end). Other types, such as text, leave it empty and are examined through
// key.
struct Item {
  std::string type;
  std::vector<double> xyz;  // world coordinates of every vertex
  HC_KEY key = 0;
  HC_KEY owner = 0;
};

// Each test imports bytes into a model of its own and then reads the drawing back from the
// graphics database through the layers' segment keys, so the checks cover what was really drawn
// and not only the importer's counters.
class DxfImport : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    // The base class sets up first and is torn down last, so the model exists only while the
    // MapTest environment does.
    model_ = std::make_unique<NDCModel>();
  }
  void TearDown() override {
    // The importer goes before the model it drew into, and both go before the base class takes its
    // environment down.
    dxf_.reset();
    model_.reset();
    MapTest::TearDown();
  }
  int Import(const std::string& bytes, const std::wstring& name = L"t.dxf") {
    // Cleared so that a message left by an earlier import can't satisfy a check on this one. The
    // name identifies the import later, as in UnloadFile.
    error_.clear();
    return dxf_->ImportDxfBytes(model_.get(), bytes, name, &error_);
  }
  // The match is exact, case included. The pointer leads into the importer's own list, so fetch it
  // again after another import or unload.
  const tw::mapview::DxfLayer* Layer(const std::string& name) {
    for (const auto& l : dxf_->Layers())
      if (l.name == name) return &l;
    return nullptr;
  }
  // Everything drawn under a segment (sub-segments included), with world coordinates.
  void Collect(HC_KEY seg, std::vector<Item>* out) {
    // The model keeps coordinates relative to its origin. Adding the origin back to each vertex
    // below lets the tests compare with the numbers written in the file.
    double ox = 0, oy = 0, oz = 0;
    model_->GetOrigin(&ox, &oy, &oz);
    char path[512];
    HC_Show_Segment(seg, path, sizeof path);
    HC_Begin_Contents_Search(path, "everything");
    // All hits are gathered and the search is ended before any is handled, because the recursion
    // below starts a search of its own.
    std::vector<std::pair<std::string, HC_KEY>> found;
    char type[64];
    HC_KEY key;
    while (HC_Find_Contents(type, sizeof type, &key)) found.emplace_back(type, key);
    HC_End_Contents_Search();
    for (const auto& [t, k] : found) {
      if (t == "segment") {
        // A sub-segment adds its contents but is no Item itself, so the sizes the tests check
        // count drawn geometry only.
        Collect(k, out);
        continue;
      }
      // The owner is the segment directly holding the item, which may be a sub-segment and not the
      // layer's own segment.
      Item it{t, {}, k, seg};
      if (t == "polyline") {
        int n = 0;
        // The first call, without a buffer, only fetches the vertex count; the second fills the
        // buffer sized from it.
        dp_show_polyline(k, &n, nullptr);
        std::vector<double> p(static_cast<std::size_t>(n) * 3);
        dp_show_polyline(k, &n, p.data());
        for (int i = 0; i < n; ++i) it.xyz.insert(it.xyz.end(), {p[i * 3] + ox, p[i * 3 + 1] + oy, p[i * 3 + 2] + oz});
      } else if (t == "marker") {
        double x, y, z;
        dp_show_marker(k, &x, &y, &z);
        it.xyz = {x + ox, y + oy, z + oz};
      } else if (t == "circular arc") {
        double s[3], m[3], e[3];
        dp_show_circular_arc(k, s, m, e);
        // Indices 0 to 2 are the start, 3 to 5 the middle and 6 to 8 the end. The arc tests below
        // address them by these numbers.
        it.xyz = {s[0] + ox, s[1] + oy, s[2] + oz, m[0] + ox, m[1] + oy, m[2] + oz, e[0] + ox, e[1] + oy, e[2] + oz};
      }
      // Types without a branch above, such as text and shells, are kept with empty xyz, so they
      // still count in the size of the result.
      out->push_back(it);
    }
  }
  // A layer that doesn't exist and a layer with nothing drawn both give an empty list. A test that
  // must tell them apart asserts Layer(name) as well.
  std::vector<Item> Drawn(const std::string& layer) {
    std::vector<Item> items;
    if (auto* l = Layer(layer)) Collect(l->segment, &items);
    return items;
  }
  std::unique_ptr<NDCModel> model_;
  std::unique_ptr<NDCDxf> dxf_ = std::make_unique<NDCDxf>();
  std::wstring error_;
};

TEST_F(DxfImport, LayerTableFlagsColoursAndNamesFromTheFile) {
  // The table's own group 70 says 6 although seven LAYER records follow, and all seven are
  // expected. The records cover flags 65 and 1, a negative colour, a missing colour, an empty
  // name, and names that would mean something else as a segment path or search pattern.
  const std::string file =
      Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"},   {2, "LAYER"},    {70, "6"},     {0, "LAYER"},
           {2, "Hidden"},  {70, "65"},    {62, "3"},      {0, "LAYER"},    {2, "Locked"}, {70, "1"},
           {0, "LAYER"},   {2, "Off"},    {62, "-5"},     {0, "LAYER"},    {2, ""},       {62, "7"},
           {0, "LAYER"},   {2, "../hud"}, {0, "LAYER"},   {2, "*"},        {0, "LAYER"},  {2, "?style library/mapfont"},
           {0, "ENDTAB"},  {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"},  {8, "../hud"},
           {10, "1"},      {20, "2"},     {30, "3"},      {0, "ENDSEC"}});
  ASSERT_EQ(Import(file), 1) << Utf8(error_);
  // Flags 65 hide a layer while flags 1 leave it visible. Colour -5 means colour 5 on a layer
  // switched off, a missing colour gives 7, and the empty name becomes NO_NAME.
  const struct {
    const char* name;
    bool visible;
    int colour;
  } want[] = {{"Hidden", false, 3},
              {"Locked", true, 3},
              {"Off", false, 5},
              {"NO_NAME", true, 7},
              {"../hud", true, 7},
              {"*", true, 7},
              {"?style library/mapfont", true, 7}};
  // The loop only proves that the wanted layers exist; this count proves that there are no others.
  ASSERT_EQ(dxf_->Layers().size(), std::size(want));
  for (const auto& w : want) {
    const auto* l = Layer(w.name);
    ASSERT_TRUE(l) << w.name;
    EXPECT_EQ(l->visible, w.visible) << w.name;
    EXPECT_EQ(l->colour, w.colour) << w.name;
    // Every layer has a segment of its own under a neutral name, whatever the file calls it.
    char path[512];
    HC_Show_Segment(l->segment, path, sizeof path);
    EXPECT_NE(std::string(path).find("/layer "), std::string::npos) << path;
    char vis[128] = "";
    // Visibility is read from the segment itself, so the flag in the layer list and what the
    // display will do are checked against each other.
    HC_Open_Segment_By_Key(l->segment);
    HC_Show_Visibility(vis, sizeof vis);
    HC_Close_Segment();
    // Both sides are booleans: "off" must appear for a hidden layer and must be absent for a
    // visible one.
    EXPECT_EQ(std::string(vis).find("off") != std::string::npos, !w.visible) << w.name << " " << vis;
  }
  // The point named "../hud" as its layer landed in that layer's own segment, nowhere else.
  ASSERT_EQ(Drawn("../hud").size(), 1u);
  EXPECT_EQ(Drawn("../hud")[0].xyz, (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfImport, ColoursFollowTheDisplay) {
  Settings().mapColour = 2;  // white background: 7 and 255 become the foreground colour (black)
  EXPECT_EQ(NDCDxf::DisplayColour(7), 0);
  EXPECT_EQ(NDCDxf::DisplayColour(255), 0);
  EXPECT_EQ(NDCDxf::DisplayColour(3), 3);
  Settings().mapColour = 0;
  EXPECT_EQ(NDCDxf::DisplayColour(0), 255);  // the background colour gives the foreground (white)
  // mapColour is still 0 here, so colour 3, which kept its own value above, now turns into that
  // display's foreground, 255.
  Settings().monoDisplay = 1;
  EXPECT_EQ(NDCDxf::DisplayColour(3), 255);
}

TEST_F(DxfImport, SixHundredLayersAndA300CharacterTextAreReadWhole) {
  ASSERT_EQ(Import(ReadAll(fs::path(TW_TEST_DATA_DIR) / "layers600.dxf")), 1) << Utf8(error_);
  EXPECT_EQ(dxf_->Layers().size(), 600u);
  ASSERT_TRUE(Layer("L599"));
  // The file's colours cycle through 1 to 250: for layer 599, 599 % 250 is 99, which gives colour
  // 100.
  EXPECT_EQ(Layer("L599")->colour, 1 + 599 % 250);
  EXPECT_EQ(Drawn("L500").size(), 1u);

  // Nothing is unloaded in between, so this import adds to the 600 layers under a second file
  // name.
  ASSERT_EQ(Import(ReadAll(fs::path(TW_TEST_DATA_DIR) / "longtext.dxf"), L"long.dxf"), 1) << Utf8(error_);
  const auto items = Drawn("T");
  ASSERT_EQ(items.size(), 2u);
  int texts = 0;
  for (const auto& it : items) {
    if (it.type != "text") continue;
    ++texts;
    // The buffer is far larger than the 300 characters expected, so a shorter result would come
    // from the import and not from this read.
    char text[1024] = "";
    double x, y, z;
    HC_Show_Text(it.key, &x, &y, &z, text, sizeof text);
    EXPECT_EQ(std::strlen(text), 300u);
  }
  EXPECT_EQ(texts, 1);
  // The counters belong to the latest import alone, so the one line here is from longtext.dxf.
  EXPECT_EQ(dxf_->Counts().lines, 1);
}

TEST_F(DxfImport, EntitiesAsTheMapDrawsThem) {
  // Each rule gets a layer of its own, so that a wrong result points to the entity that caused it:
  // S a very short line, A an arc and a circle, P paper space, X control codes, W a kind that
  // isn't drawn.
  const std::string file = Dxf({{0, "SECTION"},
                                {2, "ENTITIES"},
                                // Before any layer: layer "0".
                                {0, "LINE"},
                                {10, "0"},
                                {20, "0"},
                                {30, "0"},
                                {11, "0.02"},
                                {21, "0"},
                                {31, "0"},
                                {0, "LINE"},
                                {8, "S"},
                                {10, "0"},
                                {20, "0"},
                                {30, "0"},
                                {11, "0.005"},
                                {21, "0"},
                                {31, "0"},
                                {0, "ARC"},
                                {8, "A"},
                                {10, "0"},
                                {20, "0"},
                                {30, "-999999.0"},
                                {40, "2"},
                                {50, "350"},
                                {51, "10"},
                                {0, "CIRCLE"},
                                {8, "A"},
                                {10, "5"},
                                {20, "5"},
                                {30, "0"},
                                {40, "1"},
                                {210, "0"},
                                {220, "0"},
                                {230, "-1"},
                                {0, "POINT"},
                                {8, "P"},
                                {67, "1"},
                                {10, "9"},
                                {20, "9"},
                                {30, "0"},
                                {0, "TEXT"},
                                {8, "X"},
                                {10, "1"},
                                {20, "1"},
                                {30, "0"},
                                {1, "45%%d"},
                                {0, "TEXT"},
                                {8, "X"},
                                {10, "1"},
                                {20, "1"},
                                {30, "0"},
                                {1, "%%c10 %%p1"},
                                {0, "LWPOLYLINE"},
                                {8, "W"},
                                {10, "0"},
                                {20, "0"},
                                {10, "1"},
                                {20, "1"},
                                {0, "POINT"},
                                {10, "nan"},
                                {20, "inf"},
                                {30, "1e999"},
                                {0, "ENDSEC"}});
  ASSERT_EQ(Import(file), 1) << Utf8(error_);
  auto zero = Drawn("0");
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].xyz, (std::vector<double>{0, 0, 0, 0.02, 0, 0}));
  EXPECT_TRUE(Drawn("S").empty());
  // 350 -> 10 degrees runs counter-clockwise through 0; -999999 reads as elevation 0.
  auto arcs = Drawn("A");
  ASSERT_EQ(arcs.size(), 2u);
  // The circle shares the layer, and its position in the result isn't relied on. If neither item
  // is an arc, the assertion that follows stops the test before the indices below read an empty
  // vector.
  const auto& arc = arcs[0].type == "circular arc" ? arcs[0] : arcs[1];
  ASSERT_EQ(arc.type, "circular arc");
  EXPECT_NEAR(arc.xyz[3], 2.0, 1e-9);  // middle at 0 degrees
  EXPECT_NEAR(arc.xyz[4], 0.0, 1e-9);
  // With radius 2 the start lies at x = 2 cos 350°, about 1.970, and the end at y = 2 sin 10°,
  // about 0.347.
  EXPECT_NEAR(arc.xyz[0], 2 * std::cos(350 * M_PI / 180), 1e-9);
  EXPECT_NEAR(arc.xyz[7], 2 * std::sin(10 * M_PI / 180), 1e-9);
  EXPECT_EQ(arc.xyz[2], 0.0);
  EXPECT_TRUE(Drawn("P").empty());  // paper space
  // Only the first kind of control code found is replaced.
  std::vector<std::string> texts;
  for (const auto& it : Drawn("X")) {
    char text[256] = "";
    double x, y, z;
    HC_Show_Text(it.key, &x, &y, &z, text, sizeof text);
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"45\u00b0", "\u00d810 %%p1"}));
  // The light-weight polyline draws nothing, but its group 8 made the layer that the last point
  // (without a layer of its own) lands in; its unreadable numbers never reach the model.
  ASSERT_TRUE(Layer("W"));
  const auto w = Drawn("W");
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].type, "marker");
  // The nan, inf and 1e999 of the file have each become 0.
  EXPECT_EQ(w[0].xyz, (std::vector<double>{0, 0, 0}));
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

// Kinds the reader does not draw are counted by name in model space, in the order the file first
// holds them, and the report names each with its count and the way to keep them; a drawing of
// drawn kinds only has nothing to report.
TEST_F(DxfImport, KindsNotDrawnAreCountedForTheSurveyor) {
  // Three LWPOLYLINEs are in the file, but the third carries group 67 = 1, paper space, so the
  // expected count is 2. The LINE among them is drawn and must not be listed.
  const std::string file =
      Dxf({{0, "SECTION"},    {2, "ENTITIES"},   {0, "LWPOLYLINE"}, {8, "A"},      {90, "2"},   {10, "0"},
           {20, "0"},         {10, "5"},         {20, "5"},         {0, "LINE"},   {8, "A"},    {10, "0"},
           {20, "0"},         {11, "5"},         {21, "0"},         {0, "INSERT"}, {2, "TREE"}, {10, "1"},
           {20, "1"},         {0, "LWPOLYLINE"}, {8, "A"},          {90, "1"},     {10, "1"},   {20, "1"},
           {0, "LWPOLYLINE"}, {67, "1"},         {8, "A"},          {0, "MTEXT"},  {1, "Gate"}, {0, "SHAPE"},
           {2, "S"},          {0, "ELLIPSE"},    {40, "0.5"},       {0, "SPLINE"}, {70, "8"},   {0, "ENDSEC"}});
  ASSERT_EQ(Import(file), 1) << Utf8(error_);
  using Skipped = std::vector<std::pair<std::string, long>>;
  EXPECT_EQ(dxf_->Counts().skipped,
            (Skipped{{"LWPOLYLINE", 2}, {"INSERT", 1}, {"MTEXT", 1}, {"SHAPE", 1}, {"ELLIPSE", 1}, {"SPLINE", 1}}));
  EXPECT_EQ(dxf_->Counts().lines, 1);
  // The whole text is compared, so a change of wording or of the order of the kinds has to be made
  // here too.
  EXPECT_EQ(Utf8(dxf_->SkippedReport()),
            "Not drawn on the map (kinds of entity the map does not read):\nLWPOLYLINE: 2\nINSERT: 1\nMTEXT: 1\n"
            "SHAPE: 1\nELLIPSE: 1\nSPLINE: 1\nSaved as R12 DXF, the drawing keeps them as lines, polylines and "
            "texts, which the map draws.");
  // The next import counts afresh.
  ASSERT_EQ(Import(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {8, "B"}, {10, "1"}, {0, "ENDSEC"}}), L"u.dxf"),
            1);
  EXPECT_TRUE(dxf_->Counts().skipped.empty());
  // An empty report is how a caller can tell that there is nothing to show.
  EXPECT_EQ(dxf_->SkippedReport(), L"");
}

// A layer name's \U+XXXX escapes (characters outside the drawing's code page) are the characters
// they name, in the layer table and on the entities alike; an escape that names none stays.
TEST_F(DxfImport, LayerNamesDecodeTheirUnicodeEscapes) {
  // The first two names decode, with hex digits in either case. The other four stay as written: a
  // null character, half of a surrogate pair, too few digits, and digits that aren't hex.
  const struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"Stra\\U+00DFe \\U+03A9", "Stra\u00dfe \u03a9"},
      {"\\U+03a9\\U+03A9", "\u03a9\u03a9"},
      {"Null \\U+0000", "Null \\U+0000"},
      {"Half \\U+D800", "Half \\U+D800"},
      {"Short \\U+41", "Short \\U+41"},
      {"Not hex \\U+00GG", "Not hex \\U+00GG"},
  };
  for (const auto& c : cases) {
    // Without this the layers of the earlier cases would remain, and the check for exactly one
    // layer would fail.
    dxf_->UnloadAll();
    // The same escaped name stands in the layer table and on the point. Were it decoded in only
    // one of the two places, the point would make a second layer and the size check below would
    // catch it.
    const std::string file = Dxf({{0, "SECTION"},
                                  {2, "TABLES"},
                                  {0, "TABLE"},
                                  {2, "LAYER"},
                                  {0, "LAYER"},
                                  {2, c.file},
                                  {62, "3"},
                                  {0, "ENDTAB"},
                                  {0, "ENDSEC"},
                                  {0, "SECTION"},
                                  {2, "ENTITIES"},
                                  {0, "POINT"},
                                  {8, c.file},
                                  {10, "1"},
                                  {20, "2"},
                                  {0, "ENDSEC"}});
    ASSERT_EQ(Import(file), 1) << c.file << " " << Utf8(error_);
    ASSERT_EQ(dxf_->Layers().size(), 1u) << c.file;
    EXPECT_EQ(dxf_->Layers()[0].name, c.name);
    // Colour 3 comes from the table record, which shows that the entity's name led to that layer
    // and not to a new one with default values.
    EXPECT_EQ(dxf_->Layers()[0].colour, 3) << c.file;
    EXPECT_EQ(Drawn(c.name).size(), 1u) << c.file;
  }
}

TEST_F(DxfImport, BulgesClosedPolylinesAndElevations) {
  ASSERT_EQ(Import(ReadAll(fs::path(TW_TEST_DATA_DIR) / "bulges.dxf")), 1) << Utf8(error_);
  auto b = Drawn("B");
  ASSERT_EQ(b.size(), 2u);
  // Bulge 1 from (0,0) to (2,0): the lower half circle about (1,0); -1 from (0,10): the upper.
  // The arcs keep the elevations of their vertices, the middle their mean.
  const auto& lower = b[0].xyz;
  // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180°. Over the chord from
  // (0,0) to (2,0) that gives radius 1 and a middle at (1,-1); its elevation 6 is the mean of 5
  // and 7.
  EXPECT_NEAR(lower[3], 1.0, 1e-9);
  EXPECT_NEAR(lower[4], -1.0, 1e-9);
  EXPECT_EQ(lower[2], 5.0);
  EXPECT_EQ(lower[5], 6.0);
  EXPECT_EQ(lower[8], 7.0);
  const auto& upper = b[1].xyz;
  EXPECT_NEAR(upper[3], 1.0, 1e-9);
  EXPECT_NEAR(upper[4], 11.0, 1e-9);
  EXPECT_NEAR(upper[0], 2.0, 1e-9);  // drawn counter-clockwise from the second vertex
  EXPECT_EQ(upper[2], 7.0);
  // Closed square with a bulge on its last vertex: three straight sides and the arc back.
  auto c = Drawn("C");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].type, "polyline");
  EXPECT_EQ(c[0].xyz, (std::vector<double>{0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}));
  EXPECT_EQ(c[1].type, "circular arc");
  // The arc starts at the last vertex, (0,10), and ends at the first, (0,0), which closes the
  // square without a fourth straight side.
  EXPECT_NEAR(c[1].xyz[0], 0.0, 1e-9);
  EXPECT_NEAR(c[1].xyz[1], 10.0, 1e-9);
  EXPECT_NEAR(c[1].xyz[6], 0.0, 1e-9);
  EXPECT_NEAR(c[1].xyz[7], 0.0, 1e-9);

  // Without bulges a closed polyline of four vertices is five points, the first repeated.
  const std::string closed =
      Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {8, "Q"},  {66, "1"},     {70, "1"},     {0, "VERTEX"},
           {10, "0"},      {20, "0"},       {0, "VERTEX"},   {10, "1"}, {20, "0"},     {0, "VERTEX"}, {10, "1"},
           {20, "1"},      {0, "VERTEX"},   {10, "0"},       {20, "1"}, {0, "SEQEND"}, {8, "Q"},      {0, "ENDSEC"}});
  ASSERT_EQ(Import(closed, L"q.dxf"), 1);
  auto q = Drawn("Q");
  ASSERT_EQ(q.size(), 1u);
  // Five points of three coordinates each.
  EXPECT_EQ(q[0].xyz.size(), 15u);
}

TEST_F(DxfImport, AClosedTwoVertexPolylineKeepsTheArcThatClosesIt) {
  // Two vertices are the smallest closed case: the segment back to the start joins the same two
  // points but may have a bulge of its own, so it can't be dropped as a repeat of the first.
  const fs::path file = fs::path(TW_TEST_DATA_DIR) / "donut.dxf";
  ASSERT_EQ(Import(ReadAll(file)), 1) << Utf8(error_);
  // What ezdxf makes of the two polylines: their arcs (centre, radius, a point halfway) and lines.
  const char* script = R"PY(
import sys, math, ezdxf
d = ezdxf.readfile(sys.argv[1])
for e in d.modelspace().query('POLYLINE'):
    for v in e.virtual_entities():
        if v.dxftype() == 'ARC':
            a = math.radians((v.dxf.start_angle + ((v.dxf.end_angle - v.dxf.start_angle) % 360) / 2))
            c, r = v.dxf.center, v.dxf.radius
            print(e.dxf.layer, 'A', c.x + r * math.cos(a), c.y + r * math.sin(a))
        elif v.dxftype() == 'LINE':
            print(e.dxf.layer, 'L', v.dxf.start.x, v.dxf.start.y, v.dxf.end.x, v.dxf.end.y)
)PY";
  // The dash makes Python read its program from standard input, so the path arrives as
  // sys.argv[1]. The quotes around PYEOF keep the shell from expanding anything inside the script.
  const std::string peer =
      tw::testing::RunTool("/usr/bin/python3 - '" + file.string() + "' <<'PYEOF'\n" + script + "\nPYEOF\n");
  std::istringstream lines(peer);
  std::vector<std::pair<std::string, std::vector<double>>> want;  // "D A", "H L", ...
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string layer, kind;
    w >> layer >> kind;
    std::vector<double> v;
    // Reads to the end of the line: two numbers for an arc, four for a line.
    for (double x; w >> x;) v.push_back(x);
    want.push_back({layer + " " + kind, v});
  }
  // The donut: the lower half circle about (1, 0), then the upper one back; the half donut: the
  // arc over (12, 2) and the chord back.
  ASSERT_EQ(want.size(), 4u) << peer;
  // Entries are compared by position, so the layers are walked in the order ezdxf prints them, D
  // before H.
  std::vector<std::pair<std::string, std::vector<double>>> ours;
  for (const char* layer : {"D", "H"}) {
    for (const Item& it : Drawn(layer)) {
      // An arc is compared by its middle point alone, the same point the script computes. That
      // tells the upper half from the lower, whichever end the arc is drawn from.
      if (it.type == "circular arc") ours.push_back({std::string(layer) + " A", {it.xyz[3], it.xyz[4]}});
      else if (it.type == "polyline")
        ours.push_back({std::string(layer) + " L", {it.xyz[0], it.xyz[1], it.xyz[3], it.xyz[4]}});
    }
  }
  ASSERT_EQ(ours.size(), want.size()) << peer;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(ours[i].first, want[i].first) << i;
    // Must hold before the loop below, which indexes both vectors by the expected length.
    ASSERT_EQ(ours[i].second.size(), want[i].second.size()) << i;
    for (std::size_t k = 0; k < want[i].second.size(); ++k)
      EXPECT_NEAR(ours[i].second[k], want[i].second[k], 1e-9) << i;
  }
}

TEST_F(DxfImport, MeshesFacesAndTracesAreShellsWithCheckedIndices) {
  ASSERT_EQ(Import(ReadAll(fs::path(TW_TEST_DATA_DIR) / "meshes.dxf")), 1) << Utf8(error_);
  // Gives the number of points and the length of the face list. That list holds four integers per
  // triangle, its vertex count and three indices, hence the "triangles * 4" below. An unknown key
  // gives -1, -1, which matches no expectation.
  auto shellFaces = [](const Item& it) {
    const gk::Geometry* g = gk::Database::Get().GeometryByKey(it.key);
    if (!g) return std::pair(-1, -1);
    return std::pair(static_cast<int>(g->points.size()), static_cast<int>(g->faces.size()));
  };
  auto m = Drawn("M");
  ASSERT_EQ(m.size(), 1u);  // the 1000 x 1000 mesh over four vertices is skipped
  // Nine points in a 3 x 3 grid make four cells of two triangles each: 8 triangles, 32 integers.
  EXPECT_EQ(shellFaces(m[0]), std::pair(9, 8 * 4));
  auto f = Drawn("F");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(shellFaces(f[0]), std::pair(4, 2 * 4));  // the face naming vertex 99 is dropped
  auto g = Drawn("G");
  ASSERT_EQ(g.size(), 2u);                           // one run of two faces, one trace
  // The two faces of the run share no points: 4 from the square and 3 from the triangle make 7.
  EXPECT_EQ(shellFaces(g[0]), std::pair(7, 3 * 4));  // a square (2 triangles) + a triangle
  EXPECT_EQ(shellFaces(g[1]), std::pair(4, 2 * 4));
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(DxfImport, FailuresLeaveEarlierLayersAndSayWhy) {
  ASSERT_EQ(Import(ReadAll(fs::path(TW_TEST_DATA_DIR) / "bulges.dxf"), L"first.dxf"), 1);
  const auto before = dxf_->Layers().size();
  // An open section that has already brought in a line on layer New. Cases built on it fail only
  // after something was read, so they show that partial work is taken back.
  const std::string body = Dxf(
      {{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "New"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "5"}}, false);
  const struct {
    const char* what;
    // A std::string and not a char pointer, because the binary signature contains a null byte; its
    // length of 22 is given explicitly for the same reason.
    std::string bytes;
    const char* because;
  } cases[] = {
      {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "rest", "binary"},
      {"code line not a number", body + "ten\n5\n0\nENDSEC\n0\nEOF\n", "group code"},
      {"ends inside a section", body, "ends"},
      {"first group not a section", Dxf({{0, "LINE"}}), "unexpected"},
      {"line over 1 MiB", body + "1\n" + std::string((1 << 20) + 10, 'x') + "\n0\nENDSEC\n0\nEOF\n", "1 MiB"},
      {"empty", "", "ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Import(c.bytes, L"bad.dxf"), 0);
    // Only a word of the message is required, enough to tell the causes apart without fixing the
    // wording.
    EXPECT_NE(Utf8(error_).find(c.because), std::string::npos) << Utf8(error_);
    EXPECT_EQ(dxf_->Layers().size(), before);
    EXPECT_FALSE(Layer("New"));
    EXPECT_EQ(Drawn("B").size(), 2u);  // the earlier import's drawing is all there
  }
  // A cancel in the progress window fails the import the same way.
  dxf_->SetProgress([](int percent) { return percent < 50; });
  const std::string big = Dxf({{0, "SECTION"},
                               {2, "TABLES"},
                               {0, "TABLE"},
                               {2, "LAYER"},
                               {0, "LAYER"},
                               {2, "New"},
                               {0, "ENDTAB"},
                               {0, "ENDSEC"},
                               {0, "SECTION"},
                               {2, "ENTITIES"}},
                              false) +
                          [] {
                            // The points make up nearly all of the text, so by size the halfway
                            // mark falls among them, after the table has named layer New.
                            std::string s;
                            for (int i = 0; i < 200; ++i) s += "0\nPOINT\n8\nNew\n10\n1\n20\n2\n";
                            return s + "0\nENDSEC\n0\nEOF\n";
                          }();
  EXPECT_EQ(Import(big, L"cancel.dxf"), 0);
  EXPECT_EQ(dxf_->Layers().size(), before);
  // With the callback gone the very same bytes import, which shows that the cancel alone made them
  // fail.
  dxf_->SetProgress(nullptr);
  EXPECT_EQ(Import(big, L"cancel.dxf"), 1);
  // Only EOF: success, nothing made. A complete section without EOF: accepted.
  EXPECT_EQ(Import("0\nEOF\n"), 1);
  // A comment group, 999, may come before the first section, unlike the LINE in the cases above.
  EXPECT_EQ(Import(Dxf({{999, "comment"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}}, false)), 1);
  EXPECT_TRUE(dxf_->UnloadFile(L"cancel.dxf"));
  // Unloading by file name removes only layer New. The count also shows that the two imports
  // without entities added no layer.
  EXPECT_EQ(dxf_->Layers().size(), before);
}

// The shared peer files against ezdxf: counts of the kinds read in model space, coordinates of
// points, lines and polyline vertices; binary files refused.
TEST_F(DxfImport, SharedFilesReadAsEzdxfReadsThem) {
  // Prints one COUNTS line, then a P or L line of coordinates for each entity to look up. It
  // leaves out lines shorter than 0.01 and polylines with bulges, which the map drops or draws as
  // arcs, and repeats the first vertex of a closed polyline as the map does.
  const char* script = R"PY(
import sys, ezdxf
from ezdxf import recover
d, auditor = recover.readfile(sys.argv[1])
msp = d.modelspace()
kinds = ['LINE','POINT','CIRCLE','ARC','TEXT','POLYLINE','3DFACE','TRACE']
print('COUNTS', *[len(msp.query(k)) for k in kinds])
for e in msp:
    t = e.dxftype()
    if t == 'POINT':
        print('P', *e.dxf.location)
    elif t == 'LINE':
        s, f = e.dxf.start, e.dxf.end
        if (f - s).magnitude >= 0.01: print('L', *s, *f)
    elif t == 'POLYLINE' and (e.is_2d_polyline or e.is_3d_polyline):
        vs = list(e.vertices)
        if any(v.dxf.hasattr('bulge') and v.dxf.bulge for v in vs) or len(vs) < 2: continue
        pts = [c for v in vs for c in v.dxf.location]
        if e.is_closed and len(vs) > 2: pts += list(vs[0].dxf.location)
        print('L', *pts)
)PY";
  const fs::path dir = fs::path(TW_SHARED_DATA_DIR) / "dxf";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".dxf") files.push_back(e.path());
  // Directory order isn't specified; sorting keeps the printed report the same from run to run.
  std::sort(files.begin(), files.end());
  // An empty directory would otherwise let the test pass without reading a single file.
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    // Every file starts with a new model and importer, so geometry from an earlier file can't
    // satisfy a lookup for this one.
    model_ = std::make_unique<NDCModel>();
    dxf_ = std::make_unique<NDCDxf>();
    const std::string bytes = ReadAll(f);
    // With start position 0, rfind can match only at the very beginning, which makes this a prefix
    // test.
    const bool binary = bytes.rfind("AutoCAD Binary DXF", 0) == 0;
    const int ok = Import(bytes, f.filename().wstring());
    if (binary) {
      EXPECT_EQ(ok, 0);
      EXPECT_TRUE(dxf_->Layers().empty());
      std::printf("%-40s refused (binary)\n", f.filename().c_str());
      continue;
    }
    ASSERT_EQ(ok, 1) << Utf8(error_);
    const std::string peer =
        tw::testing::RunTool("/usr/bin/python3 - '" + f.string() + "' <<'PYEOF'\n" + script + "\nPYEOF\n");
    std::istringstream lines(peer);
    std::string line;
    std::vector<long> counts;
    std::vector<std::vector<double>> want;
    while (std::getline(lines, line)) {
      std::istringstream w(line);
      std::string tag;
      w >> tag;
      if (tag == "COUNTS") {
        long v;
        while (w >> v) counts.push_back(v);
      } else if (tag == "P" || tag == "L") {
        std::vector<double> xyz;
        double v;
        while (w >> v) xyz.push_back(v);
        want.push_back(xyz);
      }
    }
    ASSERT_EQ(counts.size(), 8u) << peer;
    const auto& n = dxf_->Counts();
    // The order must follow the kinds list in the script, since the two vectors are compared by
    // position.
    const std::vector<long> ours = {n.lines, n.points, n.circles, n.arcs, n.texts, n.polylines, n.faces, n.traces};
    // The LINE count from ezdxf includes lines too short for the coordinate output, so the
    // importer's counters must include the lines it reads but doesn't draw.
    EXPECT_EQ(ours, counts);
    std::vector<Item> items;
    for (const auto& l : dxf_->Layers()) Collect(l.segment, &items);
    for (const auto& w : want) {
      // The check runs one way: each set from ezdxf must be drawn somewhere, on whatever layer.
      // Extra items in the drawing wouldn't be noticed here.
      const bool found = std::any_of(items.begin(), items.end(), [&](const Item& it) {
        // The type matters as well as the size: a circular arc also holds nine numbers and could
        // pass for a polyline of three vertices.
        if (it.xyz.size() != w.size() || (it.type != "polyline" && it.type != "marker")) return false;
        // The tolerance grows with the coordinate: 1e-8 up to a magnitude of 1, but 0.005 at
        // 500000.
        for (std::size_t i = 0; i < w.size(); ++i)
          if (std::fabs(it.xyz[i] - w[i]) > 1e-8 * std::max(1.0, std::fabs(w[i]))) return false;
        return true;
      });
      EXPECT_TRUE(found) << "not drawn: " << w.size() / 3 << " vertices from " << w[0] << " " << w[1];
    }
    std::printf(
        "%-40s read: lines %ld points %ld circles %ld arcs %ld texts %ld polylines %ld faces %ld traces %ld "
        "(ezdxf equal), %zu coordinate sets checked\n",
        f.filename().c_str(), n.lines, n.points, n.circles, n.arcs, n.texts, n.polylines, n.faces, n.traces,
        want.size());
    if (f.filename() == "ezdxf_dxf_unicode.dxf") {
      // The name must hold a real u-umlaut in UTF-8, so text left undecoded from the file would
      // fail here.
      const bool umlaut = std::any_of(dxf_->Layers().begin(), dxf_->Layers().end(),
                                      [](const auto& l) { return l.name.find("\u00fc") != std::string::npos; });
      EXPECT_TRUE(umlaut);
    }
  }
}

}  // namespace
