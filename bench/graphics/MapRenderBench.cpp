// A job-sized map: 100,000 points with markers and name labels and 10,000 polylines, drawn
// into a 480 x 640 image and picked at a screen point. Panning and zooming at 25 frames a
// second leaves 40 ms a frame.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <random>

#include "bench/BenchmarkMain.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/DrawList.h"
#include "platform/graphics/db/HC.h"

namespace {

constexpr double kSize = 2000.0;  // metres across the job

struct Job {
  HC_KEY driver = 0;
  HC_KEY scene = 0;
};

Job& Map() {
  static Job job = [] {
    Job j;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, kSize);
    j.driver = HC_KOpen_Segment("/driver/msw/window0");
    HC_Set_Handedness("right");
    HC_Set_Driver_Options("selection proximity=0.15, physical size = (11.7, 15.6)");
    HC_Set_Heuristics("related selection limit=5");
    HC_Set_Color("windows=white");
    j.scene = HC_KOpen_Segment("scene");
    HC_Set_Camera_By_Volume("orthographic", 0, kSize, 0, kSize);
    HC_Open_Segment("points");
    HC_Set_Marker_Symbol("(*)");
    HC_Set_Color_By_Index("markers", 5);
    HC_Set_Text_Font("name = tahoma.ttf, size=9px, transforms=off");
    HC_Set_Text_Alignment("<v");
    char name[32];
    for (int i = 0; i < 100000; ++i) {
      const double x = u(rng), y = u(rng);
      HC_Insert_Marker(x, y, 100.0);
      std::snprintf(name, sizeof name, "    %d", i + 1);
      HC_Insert_Text(x, y, 100.0, name);
    }
    HC_Close_Segment();
    HC_Open_Segment("lines");
    HC_Set_Color_By_Index("lines", 1);
    HPoint pts[10];
    for (int i = 0; i < 10000; ++i) {
      double x = u(rng), y = u(rng);
      for (HPoint& p : pts) {
        p = {static_cast<float>(x), static_cast<float>(y), 100.0f};
        x += u(rng) / 100.0 - 10.0;
        y += u(rng) / 100.0 - 10.0;
      }
      HC_Insert_Polyline(10, pts);
    }
    HC_Close_Segment();
    HC_Close_Segment();
    HC_Close_Segment();
    return j;
  }();
  return job;
}

void SetZoom(double factor, double cx, double cy) {
  HC_Open_Segment_By_Key(Map().scene);
  const double half = kSize / 2 / factor;
  HC_Set_Camera_By_Volume("orthographic", cx - half, cx + half, cy - half, cy + half);
  HC_Close_Segment();
}

void BM_RenderWholeJob(benchmark::State& state) {
  Map();
  SetZoom(1.0, kSize / 2, kSize / 2);
  QImage img(480, 640, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&img);
    gk::qt::RenderDriver(Map().driver, p, img.size());
  }
}
BENCHMARK(BM_RenderWholeJob)->Unit(benchmark::kMillisecond);

// The display list alone (no painting) of the whole job, so that the two halves of a frame
// can be told apart.
void BM_BuildListWholeJob(benchmark::State& state) {
  Map();
  SetZoom(1.0, kSize / 2, kSize / 2);
  gk::DrawList dl;
  for (auto _ : state) {
    gk::Locked l;
    dl.Build(l.db(), Map().driver, {.width = 480, .height = 640});
    benchmark::DoNotOptimize(dl.pixels.data());
  }
}
BENCHMARK(BM_BuildListWholeJob)->Unit(benchmark::kMillisecond);

// A user zoomed in to street level: most of the job lies outside the window.
void BM_RenderZoomedIn(benchmark::State& state) {
  Map();
  SetZoom(10.0, kSize / 2, kSize / 2);
  QImage img(480, 640, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&img);
    gk::qt::RenderDriver(Map().driver, p, img.size());
  }
}
BENCHMARK(BM_RenderZoomedIn)->Unit(benchmark::kMillisecond);

// Panning: every frame moves the camera and draws again.
void BM_PanFrames(benchmark::State& state) {
  Map();
  QImage img(480, 640, QImage::Format_RGB32);
  double x = kSize / 2;
  for (auto _ : state) {
    x += 5;
    SetZoom(4.0, x, kSize / 2);
    QPainter p(&img);
    gk::qt::RenderDriver(Map().driver, p, img.size());
  }
}
BENCHMARK(BM_PanFrames)->Unit(benchmark::kMillisecond);

void BM_PickAtPoint(benchmark::State& state) {
  Map();
  SetZoom(1.0, kSize / 2, kSize / 2);
  for (auto _ : state) benchmark::DoNotOptimize(HC_Compute_Selection("/driver/msw/window0", "", "v", 0.1, -0.2));
}
BENCHMARK(BM_PickAtPoint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  HC_Define_System_Options("no warnings, no message limit, no errors");
  if (!tw::bench::InitializeBenchmarks(argc, argv)) return 1;
  const int status = tw::bench::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
