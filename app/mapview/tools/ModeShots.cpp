// Pictures of the map window's modes, driven the way the window drives them: the installed map
// with the map window's mode setters (pan, real-time zoom, zoom window, orbit, plan view, the
// camera history) and pen events at window pixels, on a generated site with a fence figure,
// an arc, a sketch with a contrast marker, highlighted points and a live position. Each step
// is rendered by the map's renderer at 480 x 640 and saved as a PNG.
//   tw_map_mode_shots <output folder>

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ProgramMap.h"
#include "app/shell/LindquayView.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/WindowSurface.h"
#include "tools/calc/Crds.h"

namespace {

constexpr int kW = 480, kH = 640;
std::string g_out;
NDCView* g_view = nullptr;
tw::mapview::ProgramMap* g_map = nullptr;

void Shot(const char* name) {
  g_view->DoUpdate(1);  // no application around: the refresh itself
  const QImage img = gk::qt::RenderToImage(g_view->GetViewKey(), QSize(kW, kH));
  const std::string path = g_out + "/" + name + ".png";
  img.save(QString::fromStdString(path));
  std::printf("%s\n", path.c_str());
}

void Drag(int x0, int y0, int x1, int y1, UINT flags = MK_LBUTTON) {
  g_map->LButtonDown(flags, CPoint(x0, y0));
  for (int i = 1; i <= 8; ++i) g_map->MouseMove(flags, CPoint(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8));
  g_map->LButtonUp(flags, CPoint(x1, y1));
}

PNT P(double e, double n, double z = 40.0) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n, p.Z = z;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  gk::qt::Install();
  tw::mapview::ProgramMap map;
  map.Install();
  g_map = &map;
  NDCModel* model = map.Model();

  // The site: a grid of ground shots, a ring of trees, a fence figure and a curved kerb.
  const double e0 = 512300.0, n0 = 6234500.0;
  HC_Open_Segment_By_Key(model->GetModelKey());
  HC_Open_Segment("points");
  HC_Set_Marker_Symbol("(*)");
  HC_Set_Color_By_Index("markers", 3);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) model->InsertMarker(e0 + i * 12.5, n0 + j * 12.5, 40, 1);
  HC_Set_Color_By_Index("markers", 1);
  for (int i = 0; i < 10; ++i)
    model->InsertMarker(e0 - 15 + 10 * std::cos(i * 0.6), n0 + 50 + 10 * std::sin(i * 0.6), 41, 1);
  HC_Close_Segment();
  HC_Open_Segment("figures");
  HC_Set_Color_By_Index("lines", 5);
  NDCModel::RestartInk();
  for (int i = 0; i < 12; ++i) model->InkXYZ(e0 + i * 9.0, n0 - 12, 39.5, 1);
  const PNT a = P(e0 + 100, n0 - 12), m = P(e0 + 115, n0 + 10), b = P(e0 + 100, n0 + 40);
  model->InsertArcPnts(&a, &m, &b);
  HC_Close_Segment();
  HC_Close_Segment();

  CLindquayView window;
  map.Paint(&window, nullptr, CRect(0, 0, 0, 0));
  g_view = map.GetNDCView();
  gk::qt::BindWindowSurface(g_view->GetViewKey(), kW, kH);
  window.ResetPlanView();
  Shot("10-plan-view");

  // Work area: highlighted points, a construction line, a tool's sketch with a contrast marker.
  const PNT h1 = P(e0 + 25, n0 + 25), h2 = P(e0 + 62.5, n0 + 50);
  model->DrawConstructionLine(&h1, &h2, 1, 1, 0);
  const HC_KEY sketch = model->BeginSketch("pointtoolbar");
  model->InsertSketchMarker(sketch, &h2, 1, "(*)", 2.5, 1.2, 7);
  model->InsertArcArrow(sketch, &h1, &h2, &m, 1, 6, "----", 2.0, 1);
  // The live position, moving north-east, with its arrow.
  g_view->UpdateLivePosition(n0 + 70, e0 + 40, 40, 1.2, 45);
  Shot("11-work-area-and-position");

  window.SetPanMode(1);
  Drag(240, 320, 320, 260);
  Shot("12-pan");
  window.SetZoomMode(1);
  Drag(240, 400, 240, 240);
  Shot("13-real-time-zoom-in");
  window.SetZoomBoxMode(1);
  Drag(150, 250, 330, 380);
  Shot("14-zoom-window");
  window.SaveRestoreCamera(0);
  Shot("15-camera-history-back");
  g_view->SetMapRotation(30.0, static_cast<const wchar_t*>(nullptr));
  Shot("16-map-rotated-30");
  g_view->SetMapRotation(0.0, static_cast<const wchar_t*>(nullptr));
  window.SetOrbitMode(1);
  Drag(240, 320, 330, 250);
  Shot("17-orbit");
  window.ResetPlanView();
  Shot("18-plan-view-again");
  g_view->SetModelDisplayMode(0, 1);
  Shot("19-grey-mode");
  g_view->SetModelDisplayMode(1, 0);
  std::printf("kit errors: %zu\n", tw::mapview::KitErrorTrace().size());
  return 0;
}
