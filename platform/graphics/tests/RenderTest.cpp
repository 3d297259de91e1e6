// Scenes rendered offscreen: pixels show the expected geometry in the expected colours.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include <atomic>
#include <thread>

#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/db/DrawList.h"
#include "platform/graphics/db/tests/GkFixture.h"

namespace {

class Render : public GkTest {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tw_graphics_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) app_ = new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    GkTest::SetUp();
    gk::qt::Install();
    // A 200 x 100 window over world x 0..200, y 0..100: one unit a pixel, y up.
    driver_ = HC_KOpen_Segment("/driver/msw/window0");
    HC_Set_Color("windows=white");
    HC_Set_Handedness("right");
    scene_ = HC_KOpen_Segment("scene");
    HC_Set_Camera_By_Volume("orthographic", 0, 200, 0, 100);
    HC_Close_Segment();
    HC_Close_Segment();
  }
  QImage Draw() { return gk::qt::RenderToImage(driver_, QSize(200, 100)); }
  // World (x, y) to the pixel it lands on.
  static QRgb At(const QImage& img, double x, double y) {
    return img.pixel(static_cast<int>(x), static_cast<int>(100 - y));
  }
  // Aliased one-pixel lines may land on either row next to their coordinate.
  static bool Near(const QImage& img, double x, double y, QRgb colour) {
    for (int dy = -1; dy <= 1; ++dy)
      if (img.pixel(static_cast<int>(x), static_cast<int>(100 - y) + dy) == colour) return true;
    return false;
  }
  static int Count(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == colour;
    return n;
  }
  static inline QGuiApplication* app_ = nullptr;
  HC_KEY driver_ = 0, scene_ = 0;
};

const QRgb kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
           kBlack = qRgb(0, 0, 0);

TEST_F(Render, LinesFacesAndMarkersLandWhereTheCameraPutsThemInTheirColours) {
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Color("lines=red, faces=blue, edges=blue, markers=green");
  HC_Insert_Line(10, 80, 0, 190, 80, 0);
  const HPoint square[4] = {{20, 10, 0}, {60, 10, 0}, {60, 50, 0}, {20, 50, 0}};
  HC_Insert_Polygon(4, square);
  HC_Set_Marker_Symbol("[*]");
  HC_Set_Marker_Size(2);
  HC_Insert_Marker(150, 30, 0);
  HC_Close_Segment();
  const QImage img = Draw();
  EXPECT_TRUE(Near(img, 100, 80, kRed));
  EXPECT_EQ(At(img, 100, 75), kWhite);
  EXPECT_EQ(At(img, 40, 30), kBlue);
  EXPECT_EQ(At(img, 70, 30), kWhite);
  EXPECT_EQ(At(img, 150, 30), kGreen);  // filled square marker, 14 px across
  EXPECT_EQ(At(img, 155, 30), kGreen);
  EXPECT_EQ(At(img, 160, 30), kWhite);
}

TEST_F(Render, IndexedColoursFollowTheColourMapAndIncludesTheIncluder) {
  HRGB map[8] = {};
  map[5] = {0.0f, 0.0f, 1.0f};
  map[6] = {1.0f, 0.0f, 1.0f};
  HC_Open_Segment("/");
  HC_Set_Color_Map_By_Value("RGB", 8, map);
  HC_Close_Segment();
  HC_Open_Segment("/include library/model");
  HC_Insert_Line(0, 50, 0, 200, 50, 0);
  HC_Close_Segment();
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Color_By_Index("lines", 6);
  HC_Include_Segment("/include library/model");
  HC_Close_Segment();
  EXPECT_TRUE(Near(Draw(), 100, 50, qRgb(255, 0, 255)));
}

TEST_F(Render, TextIsDrawnAtItsPointWithItsAlignment) {
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Color("text=black");
  HC_Set_Text_Font("name = tahoma.ttf, size=20px, transforms=off");
  HC_Set_Text_Alignment("<v");
  HC_Insert_Text(100, 50, 0, "MMMM");
  HC_Close_Segment();
  const QImage img = Draw();
  // Up and to the right of the point only.
  QRect ink;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (qGray(img.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 99);
  EXPECT_LE(ink.bottom(), 50);
  EXPECT_GE(ink.width(), 40);
  EXPECT_GE(ink.height(), 10);
}

TEST_F(Render, ImagesAreCentredOnTheirPointAndTexturesMapOntoShells) {
  std::vector<unsigned char> rgb(10 * 10 * 3);
  for (int i = 0; i < 100; ++i) {
    rgb[i * 3] = (i % 10) < 5 ? 255 : 0;  // left half red, right half blue
    rgb[i * 3 + 2] = (i % 10) < 5 ? 0 : 255;
  }
  HC_Open_Segment_By_Key(scene_);
  HC_Insert_Image(50, 50, 0, "rgb, name=image1", 10, 10, rgb.data());
  HC_Define_Texture(
      "texture1",
      "source=image1, interpolation filter=off, parameterization source=uv, no tiling, value scale=(0.0, 1.0)");
  HC_Open_Segment("shell");
  HC_Set_Color("faces=texture1");
  HC_Set_Visibility("edges=off");
  const HPoint pts[4] = {{120, 20, 0}, {180, 20, 0}, {180, 80, 0}, {120, 80, 0}};
  const int faces[] = {4, 0, 1, 2, 3};
  const HC_KEY shell = HC_KInsert_Shell(4, pts, 5, faces);
  const float uv[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  HC_MSet_Vertex_Parameters(shell, 0, 4, 3, uv);
  HC_Close_Segment();
  HC_Close_Segment();
  const QImage img = Draw();
  EXPECT_EQ(At(img, 47, 50), kRed);
  EXPECT_EQ(At(img, 53, 50), kBlue);
  EXPECT_EQ(At(img, 57, 50), kWhite);
  EXPECT_EQ(At(img, 130, 50), kRed);
  EXPECT_EQ(At(img, 170, 50), kBlue);
  EXPECT_EQ(At(img, 100, 50), kWhite);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Render, OverlaysWithTheirOwnCameraDrawAfterTheSceneAndNearerFacesWin) {
  HC_Open_Segment_By_Key(driver_);
  HC_Set_Heuristics("hidden surfaces=on");
  HC_Close_Segment();
  HC_Open_Segment_By_Key(scene_);
  HC_Open_Segment("hud");
  HC_Set_Handedness("left");
  HC_Set_Camera_By_Volume("stretched", -1, 1, -1, 1);
  HC_Set_Color("faces=green");
  const HPoint corner[4] = {{0.8f, 0.8f, -1000}, {1, 0.8f, -1000}, {1, 1, -1000}, {0.8f, 1, -1000}};
  HC_Insert_Polygon(4, corner);
  HC_Close_Segment();
  HC_Set_Color("faces=red");
  const HPoint all[4] = {{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}};
  HC_Insert_Polygon(4, all);  // covers the window, but the hud is drawn after it
  HC_Open_Segment("high");
  HC_Set_Color("faces=blue");
  const HPoint high[4] = {{90, 40, 10}, {110, 40, 10}, {110, 60, 10}, {90, 60, 10}};
  HC_Insert_Polygon(4, high);
  HC_Close_Segment();
  HC_Open_Segment("low");  // inserted later, but lower: hidden under the blue face
  HC_Set_Color("faces=black");
  const HPoint low[4] = {{95, 45, -10}, {105, 45, -10}, {105, 55, -10}, {95, 55, -10}};
  HC_Insert_Polygon(4, low);
  HC_Close_Segment();
  HC_Close_Segment();
  const QImage img = Draw();
  EXPECT_EQ(img.pixel(195, 5), kGreen);
  EXPECT_EQ(At(img, 100, 50), kBlue);
  EXPECT_EQ(At(img, 50, 50), kRed);
}

// A grid standing as a wall, seen from low down in perspective with hidden surfaces: its middle
// line shows over the faces from the wall's foot to its top, not only where it is farther than
// its own middle.
TEST_F(Render, GridEdgesShowOverTheirFacesAlongTheirWholeLength) {
  HC_Open_Segment_By_Key(driver_);
  HC_Set_Heuristics("hidden surfaces=on");
  HC_Close_Segment();
  HC_Open_Segment_By_Key(scene_);
  const HPoint pos{0, 0, 1}, tgt{0, 50, 20}, up{0, 0, 1};
  HC_Set_Camera(&pos, &tgt, &up, 120, 60, "perspective");
  HC_Set_Color("faces=blue, edges=red");
  HC_Set_Visibility("faces=on, edges=on");
  const HPoint origin{-40, 50, 0}, along{-30, 50, 0}, upward{-40, 50, 5};
  HC_KInsert_Grid("quadrilateral", &origin, &along, &upward, 8, 8);
  HC_Close_Segment();
  const QImage img = Draw();
  // Rows where the wall crosses the middle column, and of those the rows the middle line marks.
  int wall = 0, marked = 0;
  for (int y = 0; y < img.height(); ++y) {
    bool onWall = false, red = false;
    for (int x = 97; x <= 103; ++x) {
      onWall = onWall || img.pixel(x, y) == kBlue || img.pixel(x, y) == kRed;
      red = red || img.pixel(x, y) == kRed;
    }
    wall += onWall;
    marked += onWall && red;
  }
  EXPECT_GT(wall, 50);
  EXPECT_EQ(marked, wall);
}

void ArrowLine(HIC_Rendition* nr, int count, const HIC_DC_Point* pts) {
  HIC_Draw_DC_Polyline(nr, count, pts);
  const HIC_DC_Point tip = pts[count - 1];
  if (!(tip.x > 0 && tip.x < HIC_Show_Device_Width(nr) && tip.y > 0 && tip.y < HIC_Show_Device_Height(nr))) return;
  const double phi = std::atan2(tip.y - pts[count - 2].y, tip.x - pts[count - 2].x);
  const double ux = std::cos(phi), uy = std::sin(phi);
  const HIC_DC_Point head[3] = {
      tip,
      {static_cast<float>(tip.x - 12 * ux - 4 * -uy), static_cast<float>(tip.y - 12 * uy - 4 * ux), tip.z},
      {static_cast<float>(tip.x - 12 * ux + 4 * -uy), static_cast<float>(tip.y - 12 * uy + 4 * ux), tip.z}};
  HIC_Draw_DC_Polygon(nr, 3, head);
}

float gSizeSeen = 0;
void SketchMarker(HIC_Rendition* nr, const HIC_DC_Point* pt) {
  HC_Show_Marker_Size(&gSizeSeen);
  HIC_Set_Marker_Size(nr, gSizeSeen);
  HIC_DC_Point p = *pt;
  p.z = 1.0f;
  HIC_Draw_DC_Marker(nr, &p);
}

TEST_F(Render, DrawCallbacksGetDevicePointsAndTheDefaultRoutines) {
  HC_Define_Callback_Name("arrow_line", &ArrowLine);
  HC_Define_Callback_Name("sketch_marker", &SketchMarker);
  HC_Open_Segment_By_Key(scene_);
  HC_Open_Segment("arrow");
  HC_Set_Callback("draw dc polyline = arrow_line");
  HC_Set_Color("lines=red");
  HC_Insert_Line(20, 50, 0, 100, 50, 0);
  HC_Close_Segment();
  HC_Open_Segment("sketch");
  HC_Set_Callback("draw dc marker = sketch_marker");
  HC_Set_Marker_Symbol("(*)");
  HC_Set_Marker_Size(3);
  HC_Set_Color("markers=blue");
  HC_Insert_Marker(150, 50, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  const QImage img = Draw();
  EXPECT_TRUE(Near(img, 60, 50, kRed));  // the shaft
  EXPECT_FALSE(Near(img, 60, 53, kRed));
  EXPECT_TRUE(Near(img, 94, 53, kRed));  // the head is wider than the shaft
  EXPECT_EQ(At(img, 94, 56), kWhite);
  EXPECT_FLOAT_EQ(gSizeSeen, 3.0f);
  EXPECT_EQ(At(img, 158, 50), kBlue);  // size 3: 21 px across
}

TEST_F(Render, UpdateDisplayPresentsWholeFramesToTheBoundSurface) {
  std::atomic<int> presented{0};
  gk::qt::BindSurface(driver_, QSize(200, 100), [&](HC_KEY, const QImage&) { ++presented; });
  HC_Open_Segment_By_Key(scene_);
  const HC_KEY fill = HC_KOpen_Segment("fill");
  HC_Set_Visibility("edges=off");
  const HPoint all[4] = {{-10, -10, 0}, {210, -10, 0}, {210, 110, 0}, {-10, 110, 0}};
  HC_Insert_Polygon(4, all);
  HC_Close_Segment();
  HC_Close_Segment();

  // A worker recolours and redraws while this thread reads frames: each frame is one colour.
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int i = 0; i < 60 && !stop; ++i) {
      HC_Open_Segment_By_Key(fill);
      HC_Set_Color(i % 2 ? "faces=red" : "faces=blue");
      HC_Close_Segment();
      HC_Control_Update_By_Key(driver_, "redraw everything");
      HC_Update_Display();
    }
  });
  int checked = 0;
  while (presented < 60 && checked < 2000) {
    const QImage frame = gk::qt::Frame(driver_);
    if (frame.isNull()) continue;
    const QRgb first = frame.pixel(0, 0);
    EXPECT_EQ(Count(frame, first), 200 * 100) << "torn frame";
    ++checked;
  }
  stop = true;
  worker.join();
  EXPECT_EQ(presented, 60);

  // Texts painted after the update sit on the presented frame until the next update.
  gk::qt::PaintOverlay(driver_, [](QPainter& p) { p.fillRect(0, 0, 10, 10, Qt::green); });
  EXPECT_EQ(gk::qt::Frame(driver_).pixel(5, 5), kGreen);
  HC_Update_Display();
  EXPECT_NE(gk::qt::Frame(driver_).pixel(5, 5), kGreen);

  HC_Delete_By_Key(driver_);  // deleting the driver unbinds its surface
  EXPECT_FALSE(gk::qt::IsBound(driver_));
  HC_Update_Display();
}

TEST_F(Render, CrowdedLabelsGiveWayButSeparateOverlaidAndSelectedOnesShow) {
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Text_Font("name = tahoma.ttf, size=20px, transforms=off");
  HC_Set_Text_Alignment("<v");
  HC_Open_Segment("first");
  HC_Set_Color("text=red");
  HC_Insert_Text(20, 50, 0, "MMMM");
  HC_Close_Segment();
  HC_Open_Segment("later");
  HC_Set_Color("text=blue");
  const HC_KEY crowded = HC_KInsert_Text(24, 52, 0, "MMMM");  // on top of the red label
  HC_Insert_Text(120, 50, 0, "MMMM");                         // room of its own
  HC_Close_Segment();
  HC_Open_Segment("hud");  // an overlay competes only with its own labels
  HC_Set_Camera_By_Volume("orthographic", 0, 200, 0, 100);
  HC_Set_Color("text=green");
  HC_Insert_Text(24, 20, 0, "MMMM");
  HC_Insert_Text(20, 18, 0, "MMMM");  // crowds the green label above
  HC_Close_Segment();
  HC_Close_Segment();
  auto countIn = [](const QImage& img, QRgb colour, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += img.pixel(x, y) == colour;
    return n;
  };
  QImage img = Draw();
  EXPECT_GT(countIn(img, kRed, 0, 100, 0, 60), 0);
  EXPECT_EQ(countIn(img, kBlue, 0, 100, 0, 100), 0);
  EXPECT_GT(countIn(img, kBlue, 100, 200, 0, 100), 0);
  EXPECT_GT(countIn(img, kGreen, 0, 100, 60, 100), 0);
  // Only the first of the two green labels: nothing green left of where it starts.
  EXPECT_EQ(countIn(img, kGreen, 0, 23, 0, 100), 0);

  {
    gk::Locked l;
    l.db().highlightColor = {1, 0, 1};
    l.db().highlighted.insert(crowded);
  }
  img = Draw();
  EXPECT_GT(countIn(img, qRgb(255, 0, 255), 0, 100, 0, 100), 0);
}

// Markers are copied straight into an image when nothing about the painter forbids it; a
// clipped painter takes the ordinary drawing route. Both must give the same pixels, also for
// markers cut by the window's edges, at every position within a pixel and under labels.
TEST_F(Render, MarkersCopiedIntoTheImageMatchMarkersPaintedThroughAClip) {
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Text_Font("name = tahoma.ttf, size=9px, transforms=off");
  HC_Set_Text_Alignment("<v");
  const char* symbols[] = {"(*)", "[]", "<>", "x", "+", "*", ".", "()", "[*]", "/\\", "(.)"};
  const double sizes[] = {0.4, 1.0, 1.7, 3.0};
  int n = 0;
  for (const char* symbol : symbols)
    for (double size : sizes) {
      HC_Open_Segment("");
      HC_Set_Marker_Symbol(symbol);
      HC_Set_Marker_Size(size);
      HC_Set_Color_By_Index("markers", 1 + n % 6);
      HC_Set_Color("text=black");
      for (int i = 0; i < 12; ++i, ++n) {
        // Spread over the window and past its edges, at odd fractions of a pixel.
        const double x = std::fmod(n * 37.31, 216.0) - 8.0, y = std::fmod(n * 13.17, 116.0) - 8.0;
        HC_Insert_Marker(x, y, 0);
        if (i % 3 == 0) HC_Insert_Text(x - 3.3, y - 1.7, 0, "ab");
      }
      HC_Close_Segment();
    }
  HC_Close_Segment();
  const QImage direct = Draw();
  QImage painted(200, 100, QImage::Format_RGB32);
  painted.fill(Qt::black);
  {
    QPainter p(&painted);
    p.setClipRect(QRect(0, 0, 200, 100));
    gk::qt::RenderDriver(driver_, p, painted.size());
  }
  ASSERT_EQ(direct.size(), painted.size());
  int differing = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) differing += direct.pixel(x, y) != painted.pixel(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(Count(direct, kWhite), 0);
  EXPECT_LT(Count(direct, kWhite), 200 * 100 * 9 / 10);  // the markers did draw
}

TEST_F(Render, AZoomedViewShowsWhatIsAddedAndFollowsTheCamera) {
  HC_Open_Segment_By_Key(scene_);
  HC_Open_Segment("lattice");  // large enough to be drawn through its grid
  HC_Set_Color("markers=green");
  HC_Set_Marker_Symbol("[*]");
  for (int i = 0; i < 80; ++i)  // reaching well beyond the zoomed window on the right
    for (int j = 0; j < 10; ++j) HC_Insert_Marker(150 + i, 70 + j, 0);
  HC_Close_Segment();
  HC_Set_Camera_By_Volume("orthographic", 150, 170, 70, 80);  // 10 pixels a unit
  HC_Close_Segment();
  QImage img = Draw();
  EXPECT_EQ(img.pixel(100, 50), kGreen);  // the marker at (160, 75)
  EXPECT_EQ(img.pixel(155, 25), kWhite);  // between markers

  HC_Open_Segment_By_Key(scene_);
  HC_Open_Segment("lattice");
  HC_Insert_Marker(165.5, 77.5, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  img = Draw();
  EXPECT_EQ(img.pixel(155, 25), kGreen);

  // Added, then taken out again: the segment's grid follows both, and the next one added shows.
  HC_Open_Segment_By_Key(scene_);
  HC_Open_Segment("lattice");
  const HC_KEY added = HC_KInsert_Marker(166.5, 78.5, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  EXPECT_EQ(Draw().pixel(165, 15), kGreen);
  HC_Delete_By_Key(added);
  EXPECT_EQ(Draw().pixel(165, 15), kWhite);
  HC_Open_Segment_By_Key(scene_);
  HC_Open_Segment("lattice");
  HC_Insert_Marker(151.5, 79.5, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  EXPECT_EQ(Draw().pixel(15, 5), kGreen);
  EXPECT_EQ(Draw().pixel(155, 25), kGreen);

  // Half a unit to the left: every marker moves five pixels to the right.
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Camera_By_Volume("orthographic", 149.5, 169.5, 70, 80);
  HC_Close_Segment();
  img = Draw();
  EXPECT_EQ(img.pixel(105, 50), kGreen);
  EXPECT_EQ(img.pixel(160, 25), kGreen);
  EXPECT_EQ(img.pixel(155, 25), kWhite);
}

// A segment large enough to be drawn from its kept points (markers, polylines, arcs by their
// circle): edits, highlights and an arc whose three points all lie off the window.
TEST_F(Render, ABigSegmentShowsItsEditsHighlightsAndArcsPassingThroughTheWindow) {
  HC_Open_Segment_By_Key(scene_);
  HC_Open_Segment("big");
  HC_Set_Color("lines=red, markers=black");
  HC_Set_Marker_Symbol("[*]");
  for (int i = 0; i < 300; ++i) HC_Insert_Marker(1000 + i, 1000, 0);  // far off the window
  std::vector<HC_KEY> lines;
  for (double y : {10.0, 30.0, 70.0, 90.0}) lines.push_back(HC_KInsert_Line(10, y, 0, 190, y, 0));
  // On the circle about (100, -100) of radius 150, from 160 through 20 to 10 degrees: the arc
  // passes over its top at (100, 50) while its points lie below the window.
  auto on = [](double deg) {
    const double r = deg * 3.14159265358979 / 180.0;
    return HPoint{static_cast<float>(100 + 150 * std::cos(r)), static_cast<float>(-100 + 150 * std::sin(r)), 0};
  };
  const HPoint a = on(160), b = on(20), c = on(10);
  HC_Close_Segment();
  HC_Open_Segment("big arcs");  // its own cells, which hold nothing else near the window
  HC_Set_Color("lines=blue");
  for (int i = 0; i < 300; ++i) HC_Insert_Marker(1000 + i, 1000, 0);
  HC_KInsert_Circular_Arc(&a, &b, &c);
  HC_Close_Segment();
  HC_Close_Segment();
  QImage img = Draw();
  EXPECT_TRUE(Near(img, 100, 50, kBlue));
  for (double y : {10.0, 30.0, 70.0, 90.0}) EXPECT_TRUE(Near(img, 100, y, kRed)) << y;

  // One line removed (the items after it move up a place), one selected, a marker added.
  HC_Delete_By_Key(lines[1]);
  {
    gk::Locked l;
    l.db().highlightColor = {0, 1, 0};
    l.db().highlighted.insert(lines[2]);
  }
  HC_Open_Segment_By_Key(scene_);
  HC_Open_Segment("big");
  HC_Insert_Marker(150, 50, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  img = Draw();
  EXPECT_TRUE(Near(img, 100, 10, kRed));
  EXPECT_FALSE(Near(img, 100, 30, kRed));
  EXPECT_FALSE(Near(img, 100, 30, kGreen));
  EXPECT_TRUE(Near(img, 100, 70, kGreen));
  EXPECT_TRUE(Near(img, 100, 90, kRed));
  EXPECT_EQ(At(img, 150, 50), kBlack);
}

// Markers on one place: the one drawn first keeps it and the others give way, whether the
// markers come from a small segment's items or a big one's kept points. Drawn in the order they
// were made, the first made shows and the drawing list leaves the others out; sorted by depth
// (hidden surfaces, markers at three heights), the farthest shows, though it was made last.
TEST_F(Render, CrowdedMarkersGiveWayToTheOneDrawnFirstInTheLayersOrder) {
  struct Case {
    bool big, hidden, heights;
    QRgb shown;
    bool thinned;
  };
  const Case cases[] = {
      {false, false, false, kRed, true}, {true, false, false, kRed, true},  {false, true, false, kRed, true},
      {true, true, false, kRed, true},   {false, true, true, kBlue, false}, {true, true, true, kBlue, false},
      {false, false, true, kRed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "big " << c.big << " hidden " << c.hidden << " heights " << c.heights);
    HC_Open_Segment_By_Key(driver_);
    HC_Set_Heuristics(c.hidden ? "hidden surfaces=on" : "hidden surfaces=off");
    HC_Close_Segment();
    HC_Open_Segment_By_Key(scene_);
    HC_Flush_Contents(".", "segments");
    // Made red, green, blue; the red one nearest, the blue one farthest where heights differ.
    const char* colours[] = {"markers=red", "markers=green", "markers=blue"};
    for (int k = 0; k < 3; ++k) {
      HC_Open_Segment(colours[k] + 8);
      HC_Set_Color(colours[k]);
      HC_Set_Marker_Symbol("[*]");
      HC_Set_Marker_Size(2);
      if (c.big)
        for (int i = 0; i < 300; ++i) HC_Insert_Marker(1000 + i, 1000, 0);  // far off the window
      HC_Insert_Marker(100, 50, c.heights ? 10.0 - 10.0 * k : 0.0);
      HC_Close_Segment();
    }
    HC_Close_Segment();
    EXPECT_EQ(At(Draw(), 100, 50), c.shown);

    gk::Locked l;
    gk::DrawList list;
    gk::DrawOptions options;
    options.classOrder = options.thinMarkers = true;
    ASSERT_TRUE(list.Build(l.db(), driver_, options));
    ASSERT_FALSE(list.layers.empty());
    const gk::Layer& layer = list.layers.back();
    EXPECT_EQ(layer.markersThinned, c.thinned);
    int listed = 0;
    for (const gk::Prim& p : layer.prims) listed += p.kind == gk::PrimKind::Marker;
    EXPECT_EQ(listed, c.thinned ? 1 : 3);
    // A selection's list keeps every marker.
    gk::DrawOptions selection;
    selection.selection = true;
    selection.thinMarkers = true;
    ASSERT_TRUE(list.Build(l.db(), driver_, selection));
    listed = 0;
    for (const gk::Layer& each : list.layers)
      for (const gk::Prim& p : each.prims) listed += p.kind == gk::PrimKind::Marker;
    EXPECT_EQ(listed, c.big ? 903 : 3);
  }
}

TEST_F(Render, SelectedItemsAreDrawnInTheHighlightColour) {
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Color("lines=red");
  const HC_KEY picked = HC_KInsert_Line(10, 30, 0, 190, 30, 0);
  HC_Insert_Line(10, 70, 0, 190, 70, 0);
  HC_Close_Segment();
  {
    gk::Locked l;
    l.db().highlightColor = {0, 0, 1};
    l.db().highlighted.insert(picked);
  }
  const QImage img = Draw();
  EXPECT_TRUE(Near(img, 100, 30, kBlue));
  EXPECT_TRUE(Near(img, 100, 70, kRed));
}

TEST_F(Render, ControlDriversDrawIntoTheWindowTheirOptionsName) {
  gk::qt::RegisterWindow(0x1234, QSize(50, 50));
  const HC_KEY ctl = HC_KOpen_Segment("/driver/msw/window0+1");
  HC_Set_Driver_Options("disable input = all, use window id =0x1234");
  HC_Set_Color("windows=black");
  HC_Close_Segment();
  HC_Update_Display();
  const QImage frame = gk::qt::Frame(ctl);
  ASSERT_EQ(frame.size(), QSize(50, 50));
  EXPECT_EQ(frame.pixel(25, 25), kBlack);
  gk::qt::UnregisterWindow(0x1234);
}

}  // namespace
