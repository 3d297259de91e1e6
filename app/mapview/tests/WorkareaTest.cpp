// The work area: highlighted points in marker sets with their symbol cache, labels and titles,
// clearing by set and by group, symbol contrast on either map, sketch markers and the styled
// lines, circles and arcs with their direction arrows.

#include <gtest/gtest.h>

#include <cstring>

#include "app/mapview/tests/MapFixture.h"

namespace {

constexpr double kNull = -99999999.0;

PNT P(double e, double n, const wchar_t* name = L"", double z = kNull) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n, p.Z = z;
  std::wcsncpy(p.name, name, 32);
  return p;
}

class Workarea : public SmallMap {
 protected:
  std::string Markers() { return PathOf(view_->GetWorkareaKey()) + "/markers"; }
  std::string Lines() { return PathOf(view_->GetWorkareaKey()) + "/constructionlines"; }
  static int Count(const std::string& path, const char* kinds) { return gk::scene::Count(path, kinds); }
  static std::vector<std::string> Texts(const std::string& path) { return gk::scene::Texts(path); }
  std::string Callback(HC_KEY segment) {
    char cb[256] = "";
    HC_Open_Segment_By_Key(segment);
    HC_Show_Callback(cb, sizeof cb);
    HC_Close_Segment();
    return cb;
  }
};

TEST_F(Workarea, HighlightedPointsKeepTheirSetsSymbolsLabelsAndTitles) {
  const PNT a = P(10, 20, L"P1"), b = P(30, 40, L"P2");
  const int loads = host.bitmapLoads;
  model_->DrawWorkareaPoint(&a, 1443, 8, 1, nullptr, 1);
  model_->DrawWorkareaPoint(&b, 1445, 8, 0, L"Stake", 1);
  model_->DrawWorkareaPoint(&a, 1443, 8, 0, nullptr, 1);
  // The set remembers one symbol: switching reloads it each time.
  EXPECT_EQ(host.bitmapLoads - loads, 3);
  model_->DrawWorkareaPoint(&b, 1443, 8, 0, nullptr, 1);
  EXPECT_EQ(host.bitmapLoads - loads, 3);
  EXPECT_EQ(Count(Markers() + "/8/1443", "images"), 3);
  EXPECT_EQ(Texts(Markers() + "/8/1443"), std::vector<std::string>{"    P1"});
  EXPECT_EQ(Texts(Markers() + "/8/1445/title"), std::vector<std::string>{"  Stake"});
  EXPECT_EQ(Count(Markers() + "/8/1443/title", "self"), -1);  // no title, no title segment
  // A set outside 0..13, or a symbol that cannot be loaded, draws nothing.
  model_->DrawWorkareaPoint(&a, 1443, 14, 1, nullptr, 1);
  model_->DrawWorkareaPoint(&a, -1, 7, 1, L"x", 1);
  EXPECT_EQ(Count(Markers() + "/7", "self"), -1);

  model_->DrawWorkareaPoint(&a, 1443, 7, 0, nullptr, 1);
  model_->ClearWorkareaMarkers(7);
  EXPECT_EQ(Count(Markers() + "/7", "segments"), 0);
  EXPECT_EQ(Count(Markers() + "/8", "segments"), 2);
  model_->ClearWorkareaMarkers(-1);
  EXPECT_EQ(Count(Markers(), "segments"), 0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Workarea, SymbolsTurnTheForegroundGreyIntoTheBackground) {
  struct {
    int scheme;
    unsigned char black, white;
  } cases[] = {{2, 255, 255}, {0, 0, 0}};  // white map: black goes white; black map: white goes black
  for (const auto& c : cases) {
    host.scheme = c.scheme;
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    ASSERT_TRUE(model_->LoadSymbolImage(1443, &px, &w, &h));
    EXPECT_EQ(px[0], c.black) << c.scheme;
    EXPECT_EQ(px[3], c.white) << c.scheme;
    EXPECT_EQ(px[6], 1443 % 200) << c.scheme;  // coloured pixels stay
  }
}

TEST_F(Workarea, ConstructionGroupsClearAlone) {
  const PNT a = P(10, 10), b = P(90, 10), c = P(50, 50);
  EXPECT_NE(model_->DrawConstructionLine(&a, &b, 3, 0, 0), 0);
  EXPECT_NE(model_->DrawConstructionLine(&a, &c, 1, 8, 98), 0);
  EXPECT_EQ(model_->DrawConstructionLine(&a, nullptr, 1, 8, 98), 0);
  model_->DrawConstructionArc(&a, &c, &b, 0, 5, 1, 98);
  EXPECT_EQ(Count(Lines() + "/98", "geometry"), 2);
  model_->ClearConstructionLines(98);
  EXPECT_EQ(Count(Lines() + "/98", "geometry"), 0);
  EXPECT_EQ(Count(Lines(), "geometry"), 1);
  model_->ClearConstructionLines(0);
  EXPECT_EQ(Count(Lines(), "geometry,segments"), 0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Workarea, SketchMarkersGetAContrastRingAndStyledItemsTheirArrows) {
  const HC_KEY sketch = model_->BeginSketch("pointtoolbar");
  ASSERT_NE(sketch, 0);
  const PNT p = P(100, 50);
  const HC_KEY m = model_->InsertSketchMarker(sketch, &p, 1, "(*)", 2.0, 0.5, 7);
  EXPECT_EQ(KeyType(m), "marker");
  EXPECT_EQ(CountDeep(PathOf(sketch), "markers"), 2);
  const PNT missing = P(kNull, 50);
  EXPECT_EQ(model_->InsertSketchMarker(sketch, &missing, 1, "(*)", 2.0, 0.5, 7), 0);
  EXPECT_EQ(model_->InsertSketchMarker(0, &p, 1, "(*)", 2.0, 0.5, 7), 0);

  // Collinear points draw the straight line with the line arrow; a bend draws the arc.
  const PNT s = P(10, 10), mid = P(50, 10), e = P(90, 10), up = P(50, 40);
  const HC_KEY straight = model_->InsertArcThroughArrow(sketch, &s, &e, &mid, 5, "----", 1.0, 1);
  EXPECT_EQ(Callback(straight), "draw dc polyline = arrow_line");
  const HC_KEY arc = model_->InsertArcThroughArrow(sketch, &s, &e, &up, 5, "----", 1.0, 1);
  EXPECT_EQ(Callback(arc), "draw dc polyline = arrow_cw");
  const HC_KEY ccw = model_->InsertArcArrow(sketch, &s, &e, &mid, 1, 5, "----", 1.0, 1);
  EXPECT_EQ(Callback(ccw), "draw dc polyline = arrow_ccw");
  EXPECT_EQ(model_->InsertCircle(sketch, &p, 0.0, 5, "----", 1.0, 1, 3), 0);
  EXPECT_NE(model_->InsertCircle(sketch, &p, 10.0, 5, "----", 1.0, 1, 3), 0);

  // A tool that begins again starts empty; clearing by name deletes the sketch.
  EXPECT_EQ(model_->BeginSketch("pointtoolbar"), sketch);
  EXPECT_EQ(Count(PathOf(sketch), "geometry,segments"), 0);
  model_->BeginSketch("staking");
  model_->ClearSketch("pointtoolbar");
  EXPECT_EQ(Count(PathOf(view_->GetWorkareaKey()) + "/sketch/pointtoolbar", "self"), -1);
  model_->ClearSketch("*");
  EXPECT_EQ(Count(PathOf(view_->GetWorkareaKey()) + "/sketch", "segments"), 0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Workarea, SketchMarkersDrawTheirContrastUnderneath) {
  host.scheme = 0;
  const HC_KEY sketch = model_->BeginSketch("offset");
  const PNT p = P(100, 50);
  model_->InsertSketchMarker(sketch, &p, 1, "(*)", 3.0, 1.5, 7);
  const QImage img = Draw();
  double x, y;
  // The marker in colour 1 around the contrast colour 7 at its centre.
  ASSERT_TRUE(Find(img, Rgb(1), &x, &y));
  EXPECT_NEAR(x, 100, 1.5);
  ASSERT_TRUE(Find(img, Rgb(7), &x, &y));
  EXPECT_NEAR(x, 100, 1.5);
}

}  // namespace
