// Inheritance along the draw path: includes, styles, the colour lock, per-type visibility
// and selectability with their merge and unset rules.

#include <algorithm>
#include <vector>

#include "platform/graphics/db/DrawList.h"
#include "platform/graphics/db/tests/GkFixture.h"

namespace {

using Attributes = GkTest;

// Everything the driver shows, keyed by item key (first primitive of each item).
std::map<HC_KEY, gk::Prim> Shown(HC_KEY driver, bool selection = false) {
  gk::Locked l;
  gk::DrawList dl;
  gk::DrawOptions opt;
  opt.selection = selection;
  EXPECT_TRUE(dl.Build(l.db(), driver, opt));
  std::map<HC_KEY, gk::Prim> out;
  for (const auto& layer : dl.layers)
    for (const auto& p : layer.prims) out.emplace(p.key, p);
  return out;
}

gk::RGB Rgb(float r, float g, float b) { return {r, g, b}; }

TEST_F(Attributes, IncludedSegmentTakesAttributesFromTheIncluderNotItsOwner) {
  HC_Open_Segment("/include library/model");
  HC_Set_Color("lines=blue");  // the model's own colour: overridden by nothing, inherited by both
  HC_Open_Segment("layer");
  const HC_KEY line = HC_KInsert_Line(0, 0, 0, 1, 1, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  const HC_KEY red = HC_KOpen_Segment("/driver/msw/window0+1");
  HC_Set_Color("lines=red");
  HC_Set_Handedness("right");
  HC_Include_Segment("/include library/model/layer");
  HC_Close_Segment();
  const HC_KEY green = HC_KOpen_Segment("/driver/msw/window0+2");
  HC_Set_Color("lines=green");
  HC_Include_Segment("/include library/model/layer");
  HC_Close_Segment();

  EXPECT_EQ(Shown(red).at(line).color, Rgb(1, 0, 0));
  EXPECT_EQ(Shown(green).at(line).color, Rgb(0, 1, 0));
  // Net queries walk the owner chain instead.
  HC_Open_Segment("/include library/model/layer");
  EXPECT_EQ(gk::Database::Get().NetByOwners(gk::Database::Get().OpenSegment("t")).colors[gk::kCLines].rgb,
            Rgb(0, 0, 1));
  HC_Close_Segment();
}

TEST_F(Attributes, StylesAreLiveAndLocalSettingsWin) {
  HC_Open_Segment("?style library/featurecodes/TREE");
  HC_Set_Marker_Symbol("(*)");
  HC_Set_Color_By_Index("markers", 3);
  HC_Close_Segment();
  const HC_KEY drv = HC_KOpen_Segment("/driver/msw/w");
  HC_Open_Segment("points");
  HC_Open_Segment("");
  HC_Style_Segment_By_Key(HC_KCreate_Segment("?style library/featurecodes/TREE"));
  const HC_KEY styled = HC_KInsert_Marker(0, 0, 0);
  HC_Close_Segment();
  HC_Open_Segment("");
  HC_Style_Segment("?style library/featurecodes/tree");
  HC_Set_Color("markers=red");  // local beats the style
  const HC_KEY local = HC_KInsert_Marker(0.1, 0, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();

  gk::Locked l;
  auto shown = Shown(drv);
  EXPECT_EQ(shown.at(styled).color, Rgb(0, 1, 0));  // index 3 is green
  EXPECT_EQ(shown.at(local).color, Rgb(1, 0, 0));

  // Hiding a feature code on its style hides every point styled with it; unsetting one type
  // lets it follow the segments above again.
  HC_Open_Segment("?style library/featurecodes/TREE");
  HC_Set_Visibility("markers=off, lines=off, text=off");
  HC_Set_Color_By_Index("markers", 5);
  HC_Close_Segment();
  shown = Shown(drv);
  EXPECT_EQ(shown.count(styled), 0u);
  EXPECT_EQ(shown.count(local), 0u);
  HC_Open_Segment("?style library/featurecodes/TREE");
  HC_UnSet_One_Visibility("markers");
  HC_Close_Segment();
  shown = Shown(drv);
  ASSERT_EQ(shown.count(styled), 1u);
  EXPECT_EQ(shown.at(styled).color, Rgb(0, 0, 1));
}

TEST_F(Attributes, VisibilityMergesPerTypeAndLaterItemsWin) {
  struct Case {
    std::vector<const char*> settings;  // successive calls on the same segment
    bool markers, lines, text;
  };
  const Case cases[] = {
      {{"off"}, false, false, false},
      {{"everything=off,geometry=on"}, true, true, true},
      {{"markers=off"}, false, true, true},
      {{"markers=off", "lines=off"}, false, false, true},  // merges with what is set
      {{"geometry=off", "text=on"}, false, false, true},
      {{"faces=on,markers=off,edges=off,lines=off,text=on"}, false, false, true},
      {{"markers=off", "markers = on"}, true, true, true},
  };
  for (const Case& c : cases) {
    gk::Database::Reset();
    HC_Define_Error_Handler(&Capture);
    const HC_KEY drv = HC_KOpen_Segment("/driver/msw/w");
    HC_Open_Segment("s");
    for (const char* s : c.settings) HC_Set_Visibility(s);
    const HC_KEY m = HC_KInsert_Marker(0, 0, 0);
    const HC_KEY ln = HC_KInsert_Line(0, 0, 0, 0.5, 0, 0);
    const HC_KEY tx = HC_KInsert_Text(0, 0, 0, "x");
    HC_Close_Segment();
    HC_Close_Segment();
    auto shown = Shown(drv);
    const std::string what = c.settings.back();
    EXPECT_EQ(shown.count(m) == 1, c.markers) << what;
    EXPECT_EQ(shown.count(ln) == 1, c.lines) << what;
    EXPECT_EQ(shown.count(tx) == 1, c.text) << what;
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Attributes, ChildSettingsOverrideParentsAndUnsetRestoresInheritance) {
  const HC_KEY drv = HC_KOpen_Segment("/driver/msw/w");
  HC_Set_Visibility("off");
  const HC_KEY child = HC_KOpen_Segment("child");
  HC_Set_Visibility("markers=on");
  const HC_KEY m = HC_KInsert_Marker(0, 0, 0);
  const HC_KEY ln = HC_KInsert_Line(0, 0, 0, 0.5, 0, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  auto shown = Shown(drv);
  EXPECT_EQ(shown.count(m), 1u);
  EXPECT_EQ(shown.count(ln), 0u);
  HC_Open_Segment_By_Key(child);
  HC_UnSet_Visibility();
  HC_Set_Visibility("faces=off");  // "exactly one faces=off after the unset" leaves the rest
  HC_Close_Segment();
  shown = Shown(drv);
  EXPECT_EQ(shown.count(m), 0u);
}

TEST_F(Attributes, OnlyVisibleAndSelectableGeometryCanBePicked) {
  const HC_KEY drv = HC_KOpen_Segment("/driver/msw/w");
  HC_Set_Selectability("everything=off,geometry=on");
  HC_Open_Segment("model");
  HC_Set_Selectability("everything=off, markers=on");
  const HC_KEY m = HC_KInsert_Marker(0, 0, 0);
  const HC_KEY ln = HC_KInsert_Line(0, 0, 0, 0.5, 0, 0);
  HC_Open_Segment("hidden");
  HC_Set_Visibility("markers=off");
  const HC_KEY hidden = HC_KInsert_Marker(0, 0, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Open_Segment("hud");
  HC_Set_Selectability("off");
  const HC_KEY hud = HC_KInsert_Marker(0, 0, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  auto pickable = Shown(drv, true);
  EXPECT_EQ(pickable.count(m), 1u);
  EXPECT_EQ(pickable.count(ln), 0u);
  EXPECT_EQ(pickable.count(hidden), 0u);
  EXPECT_EQ(pickable.count(hud), 0u);
}

TEST_F(Attributes, ColourLockOverridesEverythingBelowUntilRemoved) {
  const HC_KEY drv = HC_KOpen_Segment("/driver/msw/w");
  const HC_KEY model = HC_KOpen_Segment("model");
  HC_Set_Color_By_Index("geometry", 253);
  HC_Set_Rendering_Options("attribute lock=color");
  HC_Open_Segment("layer");
  HC_Set_Color("lines=red,markers=black");
  HC_Style_Segment("?style library/blue");
  const HC_KEY ln = HC_KInsert_Line(0, 0, 0, 0.5, 0, 0);
  const HPoint pts[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const int faces[] = {4, 0, 1, 2, 3};
  const HC_KEY shell = HC_KInsert_Shell(4, pts, 5, faces);
  HC_Open_Geometry(shell);
  HC_Open_Face(0);
  HC_Set_Color("faces=green");
  HC_Close_Face();
  HC_Close_Geometry();
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Open_Segment("?style library/blue");
  HC_Set_Color("lines=blue");
  HC_Close_Segment();

  const auto grey = gk::DefaultColorMap()->at(253);
  {
    gk::Locked l;
    gk::DrawList dl;
    ASSERT_TRUE(dl.Build(l.db(), drv, {}));
    for (const auto& p : dl.layers[0].prims) EXPECT_EQ(p.color, grey) << p.key;
  }
  HC_Open_Segment_By_Key(model);
  HC_UnSet_Rendering_Options();
  HC_Close_Segment();
  gk::Locked l;
  gk::DrawList dl;
  ASSERT_TRUE(dl.Build(l.db(), drv, {}));
  bool sawFace = false;
  for (const auto& p : dl.layers[0].prims) {
    if (p.key == ln) {
      EXPECT_EQ(p.color, Rgb(1, 0, 0));  // local beats the style
    }
    if (p.key == shell && p.cls == gk::PrimClass::Face) {
      EXPECT_EQ(p.color, Rgb(0, 1, 0));
      sawFace = true;
    }
  }
  EXPECT_TRUE(sawFace);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Attributes, ColourStringsTheCallersUseAllParse) {
  const char* colours[] = {"ambient=white",
                           "edges=black",
                           "line=black",
                           "lines=blue",
                           "lines=grey",
                           "lines=red,markers=black",
                           "markers=red",
                           "marker=red",
                           "markers=blue,lines=blue",
                           "markers=blue,lines=dark blue",
                           "faces=texture3"};
  const char* byIndex[] = {"windows",
                           "lines,edges,markers,text",
                           "geometry",
                           "text",
                           "face",
                           "faces",
                           "edges",
                           "lines",
                           "markers",
                           "edges,lines,faces",
                           "edges,lines,faces,markers",
                           "markers,lines,edges",
                           "edges,faces",
                           "markers,text,edges,lines,faces,polylines"};
  const char* visibility[] = {"lights=off, markers=on, faces=on, edges=on, lines=on, text=on, images=on",
                              "edges=off, lines=off, markers=off", "markers = on", "everything=off"};
  const char* selectability[] = {"everything=off,geometry=on",
                                 "everything = off",
                                 "text=off",
                                 "everything=off, markers=on, lines=on",
                                 "off",
                                 "on"};
  HC_Open_Segment("/s");
  for (const char* c : colours) HC_Set_Color(c);
  for (const char* c : byIndex) HC_Set_Color_By_Index(c, 5);
  for (const char* v : visibility) HC_Set_Visibility(v);
  for (const char* v : selectability) HC_Set_Selectability(v);
  HC_Set_Text_Font("name = tahoma.ttf, size=9px, transforms=off");
  HC_Set_Text_Font("size = 1oru");
  for (const char* a : {"<v", "<^", "*v", ">*", "**|"}) HC_Set_Text_Alignment(a);
  HC_Set_Rendering_Options("no lighting interpolation, hsra = software z buffer, technology = sfb");
  HC_Set_Rendering_Options("no color interpolation, no lighting interpolation, quantization=threshold");
  HC_Set_Heuristics("related selection limit=5");
  HC_Set_Heuristics("no backplane culls, no concave polygons, hidden surfaces=on");
  HC_Set_Heuristics("no concave polygons, no hidden surfaces, no backplane culls, no quick moves");
  HC_Set_Driver_Options("selection proximity=0.15");
  HC_Set_Driver_Options("physical size = (11.707317, 15.609756)");
  HC_Set_Driver_Options("no double-buffering, debug=80, disable input");
  HC_Set_Driver_Options("disable input = all, use window id =0x7ffd1234");
  HC_Set_Callback("draw dc polyline = arrow_line");
  HC_Set_Callback("draw dc marker = sketch_marker");
  HC_Close_Segment();
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// Hidden surfaces draw far to near, faces before lines before markers at one depth, and in the
// list's own order where depth and class agree: the order a stable sort of the unsorted list
// gives, over depths on both sides of zero, both zeros, repeated depths and a turned camera.
TEST_F(Attributes, HiddenSurfacesDrawFarToNearByClassThenInTheListsOrder) {
  const HC_KEY drv = HC_KOpen_Segment("/driver/msw/window0");
  HC_Set_Handedness("right");
  HC_Open_Segment("scene");
  const HPoint position{30, -80, 60}, target{0, 0, 0}, up{0, 0, 1};
  HC_Set_Camera(&position, &target, &up, 120, 120, "orthographic");
  for (int i = 0; i < 600; ++i) {
    // Repeats every 7 items, so many share a depth; some lie exactly at the target.
    const double x = (i % 7) * 9.0 - 27.0, y = ((i * 5) % 11) * 6.0 - 30.0, z = (i % 3 == 0) ? 0.0 : (i % 13) - 6.0;
    switch (i % 4) {
      case 0: HC_Insert_Marker(x, y, z); break;
      case 1: HC_Insert_Line(x, y, z, x + 3, y + 1, z); break;
      case 2: {
        const HPoint face[3] = {
            {float(x), float(y), float(z)}, {float(x + 2), float(y), float(z)}, {float(x), float(y + 2), float(z)}};
        HC_Insert_Polygon(3, face);
        break;
      }
      default: HC_Insert_Marker(x, y, -z); break;
    }
  }
  HC_Close_Segment();
  HC_Close_Segment();
  gk::SetDriverSize(drv, 400, 400);
  auto build = [&](bool hidden) {
    HC_Open_Segment_By_Key(drv);
    HC_Set_Heuristics(hidden ? "hidden surfaces=on" : "hidden surfaces=off");
    HC_Close_Segment();
    gk::Locked l;
    gk::DrawList dl;
    EXPECT_TRUE(dl.Build(l.db(), drv, {}));
    // The scene has a camera of its own: its layer follows the driver's.
    return dl.layers.empty() ? std::vector<gk::Prim>{} : dl.layers.back().prims;
  };
  std::vector<gk::Prim> expected = build(false);
  const std::vector<gk::Prim> drawn = build(true);
  ASSERT_GT(expected.size(), 600u);
  std::stable_sort(expected.begin(), expected.end(), [](const gk::Prim& a, const gk::Prim& b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.cls < b.cls;
  });
  ASSERT_EQ(drawn.size(), expected.size());
  bool negative = false, positive = false;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    negative |= drawn[i].depth<0, positive |= drawn[i].depth> 0;
    ASSERT_EQ(drawn[i].key, expected[i].key) << i;
    ASSERT_EQ(drawn[i].cls, expected[i].cls) << i;
    ASSERT_EQ(drawn[i].offset, expected[i].offset) << i;
  }
  EXPECT_TRUE(negative && positive);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
