// The map view on a job-sized scene. Targets: a pick at a point among 100,000 markers and a fit
// to 100,000 points under 50 ms each; the store's lookups and removals stay flat at a million
// entries; the whole-job frame at 480 x 640 within 40 ms.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/WindowSurface.h"

namespace {

constexpr double kSize = 2000.0;
constexpr double kE0 = 512000.0, kN0 = 6234000.0;

struct Job {
  std::unique_ptr<NDCModel> model;
  std::unique_ptr<NDCView> view;
};

Job& Map() {
  static Job job = [] {
    Job j;
    j.model = std::make_unique<NDCModel>();
    j.view = std::make_unique<NDCView>(j.model.get(), "?project", "msw", nullptr, nullptr);
    j.view->Init();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, kSize);
    HC_Open_Segment_By_Key(j.model->GetModelKey());
    HC_Open_Segment("points");
    char name[32];
    for (int c = 0; c < 20; ++c) {
      std::snprintf(name, sizeof name, "fcode/C%d", c);
      HC_Open_Segment(name);
      HC_Set_Marker_Symbol("(*)");
      HC_Set_Color_By_Index("markers", 1 + c);
      for (int i = 0; i < 5000; ++i) j.model->InsertMarker(kE0 + u(rng), kN0 + u(rng), 100.0, 1);
      HC_Close_Segment();
    }
    HC_Close_Segment();
    HC_Open_Segment("figures");
    HC_Set_Color_By_Index("lines", 3);
    for (int f = 0; f < 10000; ++f) {
      NDCModel::RestartInk();
      double x = kE0 + u(rng), y = kN0 + u(rng);
      for (int k = 0; k < 10; ++k) {
        j.model->InkXYZ(x, y, 100.0, 1);
        x += u(rng) / 100.0 - 10.0;
        y += u(rng) / 100.0 - 10.0;
      }
    }
    HC_Close_Segment();
    HC_Close_Segment();
    gk::qt::BindWindowSurface(j.view->GetViewKey(), 480, 640);
    j.view->FitToScene();
    return j;
  }();
  return job;
}

void BM_WholeJobFrame(benchmark::State& state) {
  Job& j = Map();
  for (auto _ : state) j.view->DoUpdate(0);
}
BENCHMARK(BM_WholeJobFrame)->Unit(benchmark::kMillisecond);

// The floor: the same primitives (10,000 figures of ten vertices, 100,000 filled point
// markers in 20 colours) drawn by a bare QPainter loop at 480 x 640.
void BM_BareQPainterFloor(benchmark::State& state) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<QPolygonF> figures(10000);
  for (QPolygonF& f : figures) {
    double x = u(rng) * 480, y = u(rng) * 640;
    for (int k = 0; k < 10; ++k) {
      f << QPointF(x, y);
      x += u(rng) * 4.8 - 2.4;
      y += u(rng) * 6.4 - 3.2;
    }
  }
  std::vector<QPointF> points(100000);
  for (QPointF& p : points) p = QPointF(u(rng) * 480, u(rng) * 640);
  QImage img(480, 640, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::black);
    p.setPen(QPen(QColor(0, 255, 0), 1.0));
    for (const QPolygonF& f : figures) p.drawPolyline(f);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 100000; ++i) {
      p.setBrush(QColor::fromHsv((i / 5000) * 18, 255, 255));
      p.drawEllipse(points[i], 3.5, 3.5);
    }
  }
}
BENCHMARK(BM_BareQPainterFloor)->Unit(benchmark::kMillisecond);

void BM_FitToScene(benchmark::State& state) {
  Job& j = Map();
  for (auto _ : state) j.view->FitToScene();
}
BENCHMARK(BM_FitToScene)->Unit(benchmark::kMillisecond);

void BM_PickAtAPoint(benchmark::State& state) {
  Job& j = Map();
  HC_Open_Segment_By_Key(j.model->GetModelKey());
  HC_Set_Selectability("markers=on, lines=on");
  HC_Close_Segment();
  HOpSelectAperture pick(j.view.get());
  for (auto _ : state) {
    j.view->GetSelection()->DeSelectAll();
    HEventInfo e(j.view.get(), HEventType::LButtonDown, 240, 320, MVO_LBUTTON);
    pick.OnLButtonDown(e);
    benchmark::DoNotOptimize(j.view->GetPickedObject(j.view->GetSelection(), nullptr));
  }
}
BENCHMARK(BM_PickAtAPoint)->Unit(benchmark::kMillisecond);

// A million precise markers inserted, each shown once, then one flush of their segment.
void BM_StoreMillion(benchmark::State& state) {
  for (auto _ : state) {
    HC_KCreate_Segment("/bench store");
    std::vector<HC_KEY> keys;
    keys.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) keys.push_back(dp_insert_marker("/bench store", kE0 + i * 0.001, kN0, 1.0));
    double x = 0;
    for (HC_KEY k : keys) dp_show_marker(k, &x, nullptr, nullptr);
    benchmark::DoNotOptimize(x);
    dp_flush_contents("/bench store", "everything");
    HC_Delete_Segment("/bench store");
  }
}
BENCHMARK(BM_StoreMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  gk::qt::Install();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
