// The work area: highlighted points in marker sets with their symbol cache, labels and titles,
// clearing by set and by group, symbol contrast on either map, sketch markers and the styled
// lines, circles and arcs with their direction arrows.

#include <gtest/gtest.h>

#include <cstring>

#include "app/mapview/tests/MapFixture.h"
#include "platform/graphics/db/Database.h"

namespace {

constexpr double kNull = -99999999.0;

PNT P(double e, double n, const wchar_t* name = L"", double z = kNull) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n, p.Z = z;
  std::wcsncpy(p.name, name, 32);
  return p;
}

// The symbols are the resource library's.
class Workarea : public SmallMap {
 protected:
  // The sizes of the images in a segment (which must exist), in drawing order.
  static std::vector<std::pair<int, int>> ImageSizes(const std::string& path) {
    const HC_KEY key = HC_KOpen_Segment(path.c_str());
    HC_Close_Segment();
    std::vector<std::pair<int, int>> sizes;
    if (gk::Segment* seg = gk::Database::Get().SegmentByKey(key))
      for (const auto& g : seg->geometry)
        if (g->image) sizes.emplace_back(g->image->width, g->image->height);
    return sizes;
  }
  // A symbol's bitmap in the resource library as the map loads it: its size, or (0, 0).
  std::pair<int, int> SymbolSize(int id, std::vector<unsigned char>* rgb = nullptr) {
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
    if (!tw::mapview::host::LoadSymbolBitmap(id, &pixels, &w, &h)) return {0, 0};
    if (rgb) *rgb = std::move(pixels);
    return {w, h};
  }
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
  // Two symbols of different sizes in the resource library.
  const std::pair<int, int> arcPoint = SymbolSize(1443), position = SymbolSize(1445);
  ASSERT_NE(arcPoint.first, 0);
  ASSERT_NE(position.first, 0);
  ASSERT_NE(arcPoint, position);
  model_->DrawWorkareaPoint(&a, 1443, 8, 1, nullptr, 1);
  model_->DrawWorkareaPoint(&b, 1445, 8, 0, L"Stake", 1);
  model_->DrawWorkareaPoint(&a, 1443, 8, 0, nullptr, 1);
  // The set remembers one symbol: switching takes the new symbol's image each time.
  model_->DrawWorkareaPoint(&b, 1443, 8, 0, nullptr, 1);
  EXPECT_EQ(Count(Markers() + "/8/1443", "images"), 3);
  using Sizes = std::vector<std::pair<int, int>>;
  EXPECT_EQ(ImageSizes(Markers() + "/8/1443"), Sizes(3, arcPoint));
  EXPECT_EQ(ImageSizes(Markers() + "/8/1445"), Sizes(1, position));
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
  // The position symbol: red and pure black on pure white.
  std::vector<unsigned char> raw;
  ASSERT_NE(SymbolSize(1445, &raw).first, 0);
  for (const auto& c : cases) {
    Settings().mapColour = c.scheme;
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    ASSERT_TRUE(model_->LoadSymbolImage(1445, &px, &w, &h));
    ASSERT_EQ(px.size(), raw.size());
    int black = 0, white = 0, coloured = 0;
    for (std::size_t i = 0; i + 2 < raw.size(); i += 3) {
      const bool isBlack = raw[i] == 0 && raw[i + 1] == 0 && raw[i + 2] == 0;
      const bool isWhite = raw[i] == 255 && raw[i + 1] == 255 && raw[i + 2] == 255;
      if (isBlack || isWhite) {
        const unsigned char want = isBlack ? c.black : c.white;
        EXPECT_TRUE(px[i] == want && px[i + 1] == want && px[i + 2] == want) << c.scheme << " at " << i / 3;
        ++(isBlack ? black : white);
      } else {
        EXPECT_TRUE(px[i] == raw[i] && px[i + 1] == raw[i + 1] && px[i + 2] == raw[i + 2])
            << c.scheme;  // coloured stay
        ++coloured;
      }
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_GT(coloured, 0);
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
  Settings().mapColour = 0;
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
