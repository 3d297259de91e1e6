// Pictures of the job model drawn on the program's map: an alignment of lines and a curve with
// its station ticks across a station equation, a parcel with its label, and a surface mesh with
// face colours and contours. The elements come in through the program's LandXML import and are
// drawn through the job model's drawing on the map model; each picture is rendered by the map's
// renderer at 480 x 640 and saved as a PNG.
//   tw_jobmodel_shots <output folder>

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ProgramMap.h"
#include "app/mapview/ModelDraw.h"
#include "app/shell/LindquayView.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/graphics/WindowSurface.h"
#include "surface/api/kv.h"

namespace {

constexpr int kW = 480, kH = 640;
std::string g_out;
NDCView* g_view = nullptr;

// Renders and saves the picture; the number of pixels that are not the background's.
int Shot(const char* name) {
  g_view->DoUpdate(1);
  const QImage img = gk::qt::RenderToImage(g_view->GetViewKey(), QSize(kW, kH));
  const std::string path = g_out + "/" + name + ".png";
  img.save(QString::fromStdString(path));
  const QRgb background = img.pixel(kW / 2, 2);
  int inked = 0;
  for (int y = 0; y < kH - 60; ++y)  // above the scale bar
    for (int x = 0; x < kW; ++x) inked += img.pixel(x, y) != background;
  std::printf("%s: %d pixels drawn\n", path.c_str(), inked);
  return inked;
}

// A site in metres: an alignment (line, curve, line), a parcel beside it and a small surface.
std::string SiteFile() {
  std::string points, faces;
  const int n = 9;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      char p[160];
      const double e = 1000.0 + i * 20.0, north = 2000.0 + j * 20.0;
      const double z = 100.0 + 0.08 * i * i - 0.05 * j * j + 0.3 * i * j / 4.0;
      std::snprintf(p, sizeof p, "<P id=\"%d\">%.3f %.3f %.3f</P>", j * n + i + 1, north, e, z);
      points += p;
    }
  }
  for (int j = 0; j + 1 < n; ++j) {
    for (int i = 0; i + 1 < n; ++i) {
      const int a = j * n + i + 1, b = a + 1, c = a + n, d = c + 1;
      char f[120];
      std::snprintf(f, sizeof f, "<F>%d %d %d</F><F>%d %d %d</F>", a, b, d, a, d, c);
      faces += f;
    }
  }
  return "<?xml version=\"1.0\"?>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" "
         "date=\"2026-01-01\" time=\"00:00:00\" version=\"1.0\">"
         "<Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
         "temperatureUnit=\"celsius\" pressureUnit=\"milliBars\"/></Units>"
         "<Alignments name=\"Roads\"><Alignment name=\"Main\" length=\"300\" staStart=\"0\"><CoordGeom>"
         "<Line><Start>1990 990</Start><End>2060 1040</End></Line>"
         "<Curve rot=\"cw\"><Start>2060 1040</Start><Center>1990 1088.76</Center><End>2063 1132.9</End></Curve>"
         "<Line><Start>2063 1132.9</Start><End>2080 1200</End></Line>"
         "</CoordGeom></Alignment></Alignments>"
         "<Parcels name=\"Lots\"><Parcel name=\"Lot 7\" area=\"1600\"><Center>2150 1070</Center><CoordGeom>"
         "<Line><Start>2130 1050</Start><End>2130 1090</End></Line>"
         "<Line><Start>2130 1090</Start><End>2170 1090</End></Line>"
         "<Line><Start>2170 1090</Start><End>2170 1050</End></Line>"
         "<Line><Start>2170 1050</Start><End>2130 1050</End></Line>"
         "</CoordGeom></Parcel></Parcels>"
         // A road template along the alignment: a lane and a shoulder on each side.
         "<GradeModel name=\"Design\"><GradeSurface name=\"Road\" alignmentRef=\"Main\">"
         "<Zones side=\"left\"><Zone priority=\"1\" category=\"road surface\" staStart=\"10\" staEnd=\"230\" "
         "startWidth=\"3.5\" startVertValue=\"-2\" startVertType=\"slope\"/><Zone priority=\"2\" "
         "category=\"road shoulder\" staStart=\"10\" staEnd=\"230\" startWidth=\"2\" startVertValue=\"-4\" "
         "startVertType=\"slope\"/></Zones><Zones side=\"right\"><Zone priority=\"1\" category=\"road surface\" "
         "staStart=\"10\" staEnd=\"230\" startWidth=\"3.5\" startVertValue=\"-2\" startVertType=\"slope\"/>"
         "<Zone priority=\"2\" category=\"road shoulder\" staStart=\"10\" staEnd=\"230\" startWidth=\"2\" "
         "startVertValue=\"-4\" startVertType=\"slope\"/></Zones></GradeSurface></GradeModel>"
         "<Surfaces><Surface name=\"Ground\"><Definition surfType=\"TIN\"><Pnts>" +
         points + "</Pnts><Faces>" + faces + "</Faces></Definition></Surface></Surfaces></LandXML>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A widget application: the import shows the program's progress window.
  QApplication app(argc, argv);
  gk::qt::Install();
  // The station ticks' symbols come from the resource library.
  if (HINSTANCE res = tw::res::LoadDefaultModule(nullptr)) AfxSetResourceHandle(res);
  tw::mapview::ProgramMap map;
  map.Install();
  NDCModel* model = map.Model();
  tw::mapview::InstallModelDrawing(model);
  tw::jobdata::GetModelSettings().surfaceColours = true;

  LXDocLQ& doc = theLXDoc();
  doc.Init(0);
  doc.EnsureUnits();
  const std::string file = g_out + "/site.xml";
  {
    std::ofstream out(file, std::ios::binary);
    out << SiteFile();
  }
  if (tw::jobdata::ImportLandXmlFile(CString::FromUtf8(file), false) != 1) {
    std::fprintf(stderr, "the site file was not read\n");
    return 1;
  }

  CLindquayView window;
  map.Paint(&window, nullptr, CRect(0, 0, 0, 0));
  g_view = map.GetNDCView();
  gk::qt::BindWindowSurface(g_view->GetViewKey(), kW, kH);
  window.ResetPlanView();

  // The alignment with its ticks every station step; an equation at 150 jumps to 200.
  auto* alignment = dynamic_cast<AlignmentLQ*>(doc.FindAlignment(L"Main"));
  if (!alignment) return 1;
  auto* eq = new StaEquation();
  eq->setStaBack(150.0);
  eq->setStaAhead(200.0);
  eq->setStaInternal(150.0);
  alignment->staequation().AddTail(eq);
  alignment->Draw();
  alignment->DrawStationing(0);

  // The parcel's outline and label.
  ParcelsLQ* lots = doc.parcels().Find(L"Lots");
  ParcelLQ* lot = lots ? lots->parcels().Find(L"Lot 7") : nullptr;
  if (lot) {
    if (lots->getNDCkey() == 0) lots->CreateNDCSegment(L"Lots");
    if (lot->getNDCkey() == 0) lot->CreateNDCSegment(lot->getName());
    auto& draw = *tw::jobdata::GetModelSeams().draw;
    if (auto* outline = dynamic_cast<CoordGeomLQ*>(lot->getCoordGeom())) {
      draw.OpenSegmentByKey(lot->getNDCkey());
      outline->DrawElements();
      draw.CloseSegment();
    }
    lot->resetNDC();
    lot->DrawLabel();
  }

  window.ResetPlanView();
  int failures = 0;
  // The outline and the station ticks with their labels.
  failures += Shot("jobmodel-01-alignment-and-parcel") < 1200;

  // The road template's ribbons along the alignment, each zone in its own colour.
  GradeModelLQ* design = doc.gradeModels().IsEmpty() ? nullptr : doc.gradeModels().GetHead();
  // Grade surfaces are filed under numbered keys: the model's first is the road.
  GradeSurfaceLQ* road = nullptr;
  if (design && !design->surfaces().IsEmpty()) {
    POSITION first = design->surfaces().GetStartPosition();
    CString key;
    design->surfaces().GetNextAssoc(first, key, road);
  }
  if (!road) {
    std::fprintf(stderr, "the grade surface was not read\n");
    return 1;
  }
  const int ribbons = road->Draw(0, 1);
  std::printf("%d ribbon quadrilaterals\n", ribbons);
  failures += ribbons < 100;
  failures += Shot("jobmodel-01b-grade-ribbons") < 4000;
  road->ClearZones();

  // The surface: coloured faces, then contours.
  SurfacesLQ* group = doc.surfaces().Find(L"LandXML Surfaces");
  SurfaceLQ* ground = group ? group->surfaces().Find(L"Ground") : nullptr;
  if (!ground) return 1;
  if (ground->getNDCkey() == 0) ground->CreateNDCSegment(ground->getName());
  ground->resetLinesVisible();
  ground->resetEdgesVisible();
  ground->setFacesVisible();
  ground->Rebuild(1);
  window.ResetPlanView();
  failures += Shot("jobmodel-02-surface-faces") < 50000;
  kvSetContourInterval(1.0);
  ground->resetFacesVisible();
  ground->setEdgesVisible();
  ground->setLinesVisible();
  ground->Rebuild(1);
  failures += Shot("jobmodel-03-surface-edges-and-contours") < 2000;
  failures += ground->getTINKey() == 0 || ground->getContourKey() == 0;
  return failures == 0 ? 0 : 1;
}
