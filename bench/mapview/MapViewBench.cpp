// The map view on a job-sized scene: 100,000 labelled points in 20 codes and 10,000 figures
// with arcs and spline runs. Targets (480 x 640): the whole-job frame within 25 ms with the
// point labels' pass, 30 frames a second while pan is dragged and 25 while real-time zoom and
// orbit are; a pick at a point among
// 100,000 markers and a fit to 100,000 points under 50 ms each; a figure of 1,000 spline nodes
// at ViewRes 96 inked under 0.5 s; the store's lookups and removals flat at a million entries.
// A receiver thread's fixes, moving then standing, are counted in renders and CPU time per
// fix. The same primitives drawn by a bare QPainter loop are the floor.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <memory>
#include <random>
#include <vector>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/MapNeighbours.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCOperators.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ProgramMap.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "bench/BenchmarkMain.h"
#include "tools/calc/Crds.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/WindowSurface.h"
#include "platform/resources/ResourceLibrary.h"

namespace {

constexpr double kSize = 2000.0;
constexpr double kE0 = 512000.0, kN0 = 6234000.0;

// The program's map as the program has it: the application with its main frame (map updates
// on, the dark background, all three labels on), the program's map installed with its view
// made by the first paint of its map window, and the job's points the labels come from.
struct Job {
  NDCModel* model = nullptr;
  NDCView* view = nullptr;
};

// The map window (the shell's map view, not shown); the benchmark's own thread runs what the
// map posts it, as the user-interface thread.
class BenchWindow : public CLindquayView {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == tw::shell::MapService::kRunPostedMessage) ++runs;
    return CLindquayView::WindowProc(message, wParam, lParam);
  }
  std::atomic<long> runs{0};
};

struct Program {
  CLindquayApp* app = nullptr;
  tw::mapview::ProgramMap* map = nullptr;
  BenchWindow* window = nullptr;
  CgPointsLQ* points = nullptr;
};
Program& TheProgram() {
  static Program p = [] {
    Program q;
    if (!tw::res::CurrentModule()) AfxSetResourceHandle(tw::res::LoadDefaultModule());
    q.app = new CLindquayApp;
    auto* frame = new CMainFrame;
    frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640});
    q.app->m_pMainWnd = frame;
    q.app->SetMapUpdateEnabled(1);
    ProgramSettings& s = q.app->Settings();
    s.mapColour = 0;
    s.labelId = s.labelDesc = s.labelElev = s.labelLod = 1;
    q.map = new tw::mapview::ProgramMap;
    q.map->Install();
    q.window = new BenchWindow;
    q.window->CreateEx(0, L"TwMapWindow", L"map", WS_POPUP, CRect(0, 0, 480, 640), nullptr, 0);
    q.map->Paint(q.window, nullptr, CRect(0, 0, 0, 0));  // makes the view, as the first paint
    q.points = new CgPointsLQ(nullptr);
    q.points->setName(L"Job");
    q.points->setVisible();
    tw::jobdata::SetTheJobPoints(q.points);
    return q;
  }();
  return p;
}

// A figure of nodes for the spline benchmark (node i is the value i + 1).
class Chain : public tw::mapview::MapNeighbours {
 public:
  std::vector<PNT> pts;
  static segment_pnt* N(std::size_t i) { return reinterpret_cast<segment_pnt*>(static_cast<std::intptr_t>(i + 1)); }
  static long I(segment_pnt* n) { return static_cast<long>(reinterpret_cast<std::intptr_t>(n)) - 1; }
  segment_pnt* NodeNext(segment_pnt* n) override {
    return I(n) >= 0 && I(n) + 1 < static_cast<long>(pts.size()) ? N(I(n) + 1) : nullptr;
  }
  segment_pnt* NodePrevious(segment_pnt* n) override { return I(n) > 0 ? N(I(n) - 1) : nullptr; }
  bool NodePoint(segment_pnt* n, PNT* out) override {
    if (I(n) < 0 || I(n) >= static_cast<long>(pts.size())) return false;
    *out = pts[I(n)];
    return true;
  }
  int NodeKind(segment_pnt* n) override { return I(n) > 0 ? 6 : 0; }
};

PNT At(double e, double n) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n, p.Z = 100.0;
  return p;
}

Job& Map() {
  static Job job = [] {
    Program& program = TheProgram();
    Job j;
    j.model = program.map->Model();
    j.view = program.map->GetNDCView();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, kSize);
    HC_Open_Segment_By_Key(j.model->GetModelKey());
    HC_Open_Segment("points");
    HC_Style_Segment("?style library/mapfont");
    HC_Set_Text_Alignment("<v");
    char name[32];
    int number = 0;
    for (int c = 0; c < 20; ++c) {
      std::snprintf(name, sizeof name, "fcode/C%d", c);
      HC_Open_Segment(name);
      HC_Set_Marker_Symbol("(*)");
      HC_Set_Color_By_Index("markers,text", 1 + c);
      for (int i = 0; i < 5000; ++i) {
        const double e = kE0 + u(rng), n = kN0 + u(rng);
        j.model->InsertMarker(e, n, 100.0, 1);
        // The job's point behind the marker: its name, code and elevation are its labels.
        auto* p = new CgPointLQ(program.points);
        const std::wstring pointName = std::to_wstring(++number);
        p->setName(pointName.c_str());
        p->setEasting(e);
        p->setNorthing(n);
        p->setElevation(100.0);
        p->setCode((L"C" + std::to_wstring(c)).c_str());
        program.points->pointMap().Add(pointName.c_str(), p);
      }
      HC_Close_Segment();
    }
    HC_Close_Segment();
    HC_Open_Segment("figures");
    HC_Set_Color_By_Index("lines", 3);
    for (int f = 0; f < 10000; ++f) {
      NDCModel::RestartInk();
      double x = kE0 + u(rng), y = kN0 + u(rng);
      for (int k = 0; k < 6; ++k) {
        j.model->InkXYZ(x, y, 100.0, 1);
        x += u(rng) / 100.0 - 10.0;
        y += u(rng) / 100.0 - 10.0;
      }
      // An arc on every figure, a spline run of two spans on every fourth.
      const PNT a = At(x, y), m = At(x + 5, y + 4), b = At(x + 10, y);
      j.model->InsertArcPnts(&a, &m, &b);
      if (f % 4 == 0) {
        NDCModel::RestartInk();
        const PNT p0 = At(x + 10, y), p1 = At(x + 15, y + 6), p2 = At(x + 22, y + 4), p3 = At(x + 30, y + 9);
        j.model->InkSplineSpan(&p0, &p0, &p1, &p2, 1);
        j.model->InkSplineSpan(&p0, &p1, &p2, &p3, 0);
      }
    }
    HC_Close_Segment();
    HC_Close_Segment();
    gk::qt::BindWindowSurface(j.view->GetViewKey(), 480, 640);
    j.view->SetProjectionMode(2);
    return j;
  }();
  return job;
}

// The point labels the map draws over its picture now.
double LabelsNow() {
  gk::qt::PictureTexts texts;
  tw::mapview::host::DrawLabels(texts);
  return static_cast<double>(texts.items.size());
}

// Binds the window at the benchmark's size and fits the whole job.
// The two screens, 480 x 640 and 1280 x 1024; the short mode (TW_BENCH_SHORT=1) takes the first.
void Screens(benchmark::internal::Benchmark* b) {
  b->Args({480, 640});
  if (!tw::bench::Short()) b->Args({1280, 1024});
}

Job& Sized(benchmark::State& state) {
  Job& j = Map();
  gk::qt::BindWindowSurface(j.view->GetViewKey(), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  j.view->FitToScene();
  return j;
}

// Marks the scene changed (its camera set again as it is), so the next frame draws it all.
void Touch(Job& j) {
  float p[3], t[3], w, h;
  j.view->GetCameraF(p, t, &w, &h);
  j.view->SetCamera(p, t, w, h);
}

// Every frame measured draws it all again; the first, which also builds what the scene keeps
// between frames (its segments' grids), is left out.
void BM_WholeJobFrame(benchmark::State& state) {
  Job& j = Sized(state);
  j.view->DoUpdate(0);
  for (auto _ : state) {
    Touch(j);
    j.view->DoUpdate(0);
  }
}
BENCHMARK(BM_WholeJobFrame)->Apply(Screens)->Unit(benchmark::kMillisecond);

// A refresh with nothing changed (a fix, a sketch, the message): the kept picture and overlays.
void BM_WholeJobFrameKept(benchmark::State& state) {
  Job& j = Sized(state);
  j.view->DoUpdate(0);
  for (auto _ : state) j.view->DoUpdate(0);
}
BENCHMARK(BM_WholeJobFrameKept)->Args({480, 640})->Unit(benchmark::kMillisecond);

// Zoomed in to about 500 points (and their three labels each) in view.
void BM_ZoomedFrame(benchmark::State& state) {
  Job& j = Sized(state);
  HC_Open_Segment_By_Key(j.view->GetSceneKey());
  HC_Zoom_Camera(std::sqrt(100000.0 / 500.0));
  HC_Close_Segment();
  for (auto _ : state) {
    Touch(j);
    j.view->DoUpdate(0);
  }
  state.counters["labels"] = LabelsNow();
}
BENCHMARK(BM_ZoomedFrame)->Apply(Screens)->Unit(benchmark::kMillisecond);

// 60 pen moves (3 in the short mode) of a drag with a camera operator, each refreshing the map
// as the operator does; the rate is reported as frames per second.
template <class Op>
void Drag(benchmark::State& state, int camera, int dx, int dy, int projection = 2) {
  Job& j = Sized(state);
  // The program orbits in perspective (the orbit mode sets it); the other drags keep the plan.
  j.view->SetProjMode(projection);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  auto* op = new Op(j.view);
  j.view->ReplaceOperator(op);
  j.view->SetCameraMode(camera);
  long frames = 0;
  for (auto _ : state) {
    HEventInfo down(j.view, HEventType::LButtonDown, w / 2, h / 2, MVO_LBUTTON);
    op->OnLButtonDown(down);
    const int moves = tw::bench::Pick(60, 3);
    for (int i = 1; i <= moves; ++i) {
      HEventInfo move(j.view, HEventType::MouseMove, w / 2 + dx * i / moves, h / 2 + dy * i / moves, MVO_LBUTTON);
      op->OnLButtonDownAndMove(move);
      ++frames;
    }
    HEventInfo up(j.view, HEventType::LButtonUp, w / 2 + dx, h / 2 + dy, MVO_LBUTTON);
    op->OnLButtonUp(up);
    j.view->FitToScene();
  }
  j.view->SetCameraMode(0);
  j.view->SetProjMode(2);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
void BM_PanDrag(benchmark::State& state) { Drag<NDCOpCameraPan>(state, 6, 120, 90); }
void BM_ZoomDrag(benchmark::State& state) { Drag<NDCOpCameraZoom>(state, 1, 0, -200); }
void BM_OrbitDrag(benchmark::State& state) { Drag<NDCOpCameraOrbit>(state, 12, 100, 40); }
void BM_OrbitDragPerspective(benchmark::State& state) { Drag<NDCOpCameraOrbit>(state, 12, 100, 40, 1); }
BENCHMARK(BM_PanDrag)->Apply(Screens)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZoomDrag)->Apply(Screens)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrbitDrag)->Apply(Screens)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrbitDragPerspective)->Args({480, 640})->Unit(benchmark::kMillisecond)->Iterations(1);

// A receiver thread sends 600 fixes moving, then 600 standing (30 each in the short mode) (as fast as it can; the filters
// do not depend on the rate) while this thread runs what it posts. Counted: refreshes (each a
// full-scene render today), position-mark draws, and CPU time per fix.
void BM_LiveFixes(benchmark::State& state) {
  Job& j = Sized(state);
  const int fixes = tw::bench::Pick(600, 30);
  for (auto _ : state) {
    j.view->ClearNavigation();
    j.view->RunPosted();
    j.view->DoUpdate(0);
    long full0 = 0, over0 = 0;
    gk::qt::RenderCounts(&full0, &over0);
    const long drawn0 = j.view->DrawnUpdates(), marks0 = j.view->ArrowDraws();
    const long nav0 = j.view->NavigationUpdates();
    std::atomic<bool> done{false};
    std::thread receiver([&] {
      // Ten times the receiver's 10 Hz, so the run takes two minutes less.
      for (int i = 0; i < fixes; ++i) {
        j.view->UpdateLivePosition(kN0 + 1000 + 0.1 * i, kE0 + 1000 + 0.1 * i, 100, 1.4, 45);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      for (int i = 0; i < fixes; ++i) {
        j.view->UpdateLivePosition(kN0 + 1060, kE0 + 1060, 100, 0.0, 45);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      done = true;
    });
    while (!done) {
      const long runs = TheProgram().window->runs;
      tw::PumpMessages();  // the map window runs what was posted
      if (TheProgram().window->runs == runs)
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // the event loop's wait
    }
    receiver.join();
    tw::PumpMessages();
    long full = 0, over = 0;
    gk::qt::RenderCounts(&full, &over);
    state.counters["full_scene"] = static_cast<double>(full - full0);
    state.counters["overlay_only"] = static_cast<double>(over - over0);
    state.counters["refreshes"] = static_cast<double>(j.view->DrawnUpdates() - drawn0);
    state.counters["marks"] = static_cast<double>(j.view->ArrowDraws() - marks0);
    state.counters["stakeout"] = static_cast<double>(j.view->NavigationUpdates() - nav0);
  }
  state.counters["fixes"] = 2 * fixes;
}
BENCHMARK(BM_LiveFixes)->Args({480, 640})->Unit(benchmark::kMillisecond)->Iterations(1);

// A figure of 1,000 spline nodes at ViewRes 96, inked as one run.
void BM_SplineThousandNodes(benchmark::State& state) {
  Map();
  Chain chain;
  for (int i = 0; i < 1000; ++i) chain.pts.push_back(At(kE0 + i * 2.0, kN0 + 10.0 * std::sin(i * 0.3)));
  tw::mapview::SetMapNeighbours(&chain);
  NDCModel model;
  HC_Open_Segment_By_Key(model.GetModelKey());
  for (auto _ : state) {
    HC_Flush_Contents(".", "geometry");
    benchmark::DoNotOptimize(model.DrawFigureSpline(Chain::N(0)));
  }
  HC_Close_Segment();
  tw::mapview::SetMapNeighbours(nullptr);
}
BENCHMARK(BM_SplineThousandNodes)->Unit(benchmark::kMillisecond);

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
  gk::qt::BindWindowSurface(j.view->GetViewKey(), 480, 640);
  for (auto _ : state) j.view->FitToScene();
}
BENCHMARK(BM_FitToScene)->Unit(benchmark::kMillisecond);

void BM_PickAtAPoint(benchmark::State& state) {
  Job& j = Map();
  HC_Open_Segment_By_Key(j.model->GetModelKey());
  HC_Set_Selectability("markers=on, lines=on");
  HC_Close_Segment();
  HOpSelectAperture pick(j.view);
  for (auto _ : state) {
    j.view->GetSelection()->DeSelectAll();
    HEventInfo e(j.view, HEventType::LButtonDown, 240, 320, MVO_LBUTTON);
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

// --dump-frames=DIR: the frames the cases above draw, written as DIR/<name>.png and as raw
// 32-bit pixels (DIR/<name>.argb), so that two builds' pictures can be compared byte for byte
// (cmp). Views: the whole job at both sizes, zoomed in, and in the middle of a pan, a zoom, an
// orbit and a perspective orbit.
int DumpFrames(const std::string& dir) {
  QDir().mkpath(QString::fromStdString(dir));
  Job& j = Map();
  auto dump = [&](const char* name, int w, int h) {
    const QImage frame = gk::qt::Frame(j.view->GetViewKey());
    if (frame.width() != w || frame.height() != h) {
      std::fprintf(stderr, "%s: no frame of %d x %d\n", name, w, h);
      return false;
    }
    const QString base = QString::fromStdString(dir) + "/" + name;
    frame.save(base + ".png");
    QFile raw(base + ".argb");
    if (!raw.open(QIODevice::WriteOnly)) return false;
    for (int y = 0; y < frame.height(); ++y)
      raw.write(reinterpret_cast<const char*>(frame.constScanLine(y)), static_cast<qint64>(frame.width()) * 4);
    std::printf("%s\n", name);
    return true;
  };
  auto sized = [&](int w, int h) {
    gk::qt::BindWindowSurface(j.view->GetViewKey(), w, h);
    j.view->FitToScene();
  };
  auto frame = [&] {
    Touch(j);
    j.view->DoUpdate(0);
  };
  bool ok = true;
  for (const auto& [w, h] : {std::pair{480, 640}, std::pair{1280, 1024}}) {
    sized(w, h);
    frame();
    ok = dump(w == 480 ? "whole-480x640" : "whole-1280x1024", w, h) && ok;
  }
  sized(480, 640);
  HC_Open_Segment_By_Key(j.view->GetSceneKey());
  HC_Zoom_Camera(std::sqrt(100000.0 / 500.0));
  HC_Close_Segment();
  frame();
  ok = dump("zoomed-480x640", 480, 640) && ok;
  // Half of each drag of the cases above, the frame as the last pen move left it.
  auto drag = [&](const char* name, HBaseOperator* op, int camera, int dx, int dy, int projection) {
    sized(480, 640);
    j.view->SetProjMode(projection);
    j.view->ReplaceOperator(op);
    j.view->SetCameraMode(camera);
    HEventInfo down(j.view, HEventType::LButtonDown, 240, 320, MVO_LBUTTON);
    op->OnLButtonDown(down);
    for (int i = 1; i <= 30; ++i) {
      HEventInfo move(j.view, HEventType::MouseMove, 240 + dx * i / 60, 320 + dy * i / 60, MVO_LBUTTON);
      op->OnLButtonDownAndMove(move);
    }
    ok = dump(name, 480, 640) && ok;
    HEventInfo up(j.view, HEventType::LButtonUp, 240 + dx / 2, 320 + dy / 2, MVO_LBUTTON);
    op->OnLButtonUp(up);
    j.view->SetCameraMode(0);
    j.view->SetProjMode(2);
  };
  drag("pan-480x640", new NDCOpCameraPan(j.view), 6, 120, 90, 2);
  drag("zoom-480x640", new NDCOpCameraZoom(j.view), 1, 0, -200, 2);
  drag("orbit-480x640", new NDCOpCameraOrbit(j.view), 12, 100, 40, 2);
  drag("orbit-perspective-480x640", new NDCOpCameraOrbit(j.view), 12, 100, 40, 1);
  return ok ? 0 : 1;
}

// --profile-frames=N: N whole-job frames at 480 x 640 after one that builds what the scene
// keeps, and nothing else, for a profiler (callgrind's --toggle-collect=*SteadyFrames*, or perf).
[[gnu::noinline]] void SteadyFrames(Job& j, int n) {
  for (int i = 0; i < n; ++i) {
    Touch(j);
    j.view->DoUpdate(0);
  }
}
int ProfileFrames(int n) {
  Job& j = Map();
  gk::qt::BindWindowSurface(j.view->GetViewKey(), 480, 640);
  j.view->FitToScene();
  j.view->DoUpdate(0);
  SteadyFrames(j, n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  AfxWinInit(argc, argv);  // the toolkit as the program starts it
  gk::qt::Install();
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--dump-frames=", 14) == 0) return DumpFrames(argv[i] + 14);
    else if (std::strncmp(argv[i], "--profile-frames=", 17) == 0) return ProfileFrames(std::atoi(argv[i] + 17));
  if (!tw::bench::InitializeBenchmarks(argc, argv)) return 1;
  return tw::bench::RunBenchmarks();
}
