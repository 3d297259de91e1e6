// Run: bench_roads [repeats] (default 20). Times, each the median of the repeats:
//   edit     CAlignEditor::ElementEdited on the 3rd of 500 elements (lines, curves, spirals,
//            a few chains): re-chain from it, grid refill, full work-area redraw into the map
//            model, and one 480 x 640 offscreen frame of the map
//   floor    AlignmentLQ::RecomputeGeometry from the same element plus AlignmentLQ::Draw into
//            the map model and one frame, in the same run
//   profile  CProfileEditor cell edit (an elevation: grades of two rows, view redraw) on 500
//            PVIs and parabolic curves
//   highlow  the high/low list of the same profile

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/mapview/ModelDraw.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/ProfileEditor.h"
#include "app/shell/LindquayApp.h"
#include "bench/BenchShort.h"
#include "platform/graphics/WindowSurface.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "tools/model/PointType.h"
#include "tools/model/Profiles.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
// Takes its own copy, so the caller's samples keep their order. An even count yields the upper of
// the two middle values: of 20 samples, the 11th smallest. The list must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Builds an alignment inside the global document from a start point and a repeating run of line,
// spiral, curve, spiral, so 500 elements make 125 of each group of four. The elements carry only
// lengths, directions, radii and turns; their positions are left to RecomputeGeometry.
AlignmentLQ* Generated(int count) {
  auto* group = new Alignments(&theLXDoc().alignments());
  group->setName(L"Bench");
  theLXDoc().alignments().SetAt(L"Bench", group);
  auto* a = new AlignmentLQ(nullptr);
  a->AttachNew(group, L"Bench");
  a->setStaStart(0.0);
  auto* start = new Start();
  start->setNorthing(5000.0);
  start->setEasting(2000.0);
  a->setStart(start);
  CoordGeomLQ& g = *a->coordGeoms().First();
  for (int i = 0; i < count; ++i) {
    switch (i % 4) {
      case 0: {
        auto* l = new LineLQ(&g);
        l->Init();
        l->setDir(30.0);
        l->setLength(40.0);
        g.GeomList().AddTail(l);
        break;
      }
      case 1: {
        auto* s = new SpiralLQ(&g);
        s->Init();
        s->setLength(20.0);
        // The entry spiral tightens from straight to 300, the radius of the curve that follows;
        // the default case below mirrors it back to straight.
        s->setRadiusStartInfinite(true);
        s->setRadiusEnd(300.0);
        // i / 4 is the same for all elements of one group, so spiral, curve and spiral turn the
        // same way and the next group turns the other way: elements 1 to 3 get 2, elements 5 to 7
        // get 1.
        s->setRot((i / 4) % 2 ? 1 : 2);
        g.GeomList().AddTail(s);
        break;
      }
      case 2: {
        auto* c = new CurveLQ(&g);
        c->Init();
        c->setRot((i / 4) % 2 ? 1 : 2);
        c->setRadius(300.0);
        c->setLength(30.0);
        g.GeomList().AddTail(c);
        break;
      }
      default: {
        auto* s = new SpiralLQ(&g);
        s->Init();
        s->setLength(20.0);
        s->setRadiusStartInfinite(false);
        s->setRadiusStart(300.0);
        s->setRadiusEndInfinite(true);
        s->setRot((i / 4) % 2 ? 1 : 2);
        g.GeomList().AddTail(s);
        break;
      }
    }
  }
  // This setting is global and is not put back here, so the timed recomputes later start out under
  // the same mode.
  tw::jobdata::GetModelSettings().curveUpdateMode = 1;
  a->RecomputeGeometry(nullptr);
  // A few chains of points that do not resolve (drawn as nothing, counted as length 0).
  for (int k = 0; k < 5; ++k) {
    // The chains go in after the recompute and at the tail, so the list ends with 505 entries and
    // the indices of the first 500 do not move.
    auto* chain = new ChainLQ(&g);
    chain->getList().AddTail(L"1");
    g.GeomList().AddTail(chain);
  }
  return a;
}

// Fills a profile with 500 points: odd indices are parabolic curves, the others plain PVIs. The i
// + 1 < 500 test makes the last one, index 499, a plain PVI, so the profile starts and ends
// without a curve: 251 PVIs and 249 curves.
ProfAlignLQ* Profile500(AlignmentLQ* a) {
  auto* profile = new Profile(&a->profiles());
  a->profiles().SetAt(L"P", profile);
  auto* v = new ProfAlignLQ(&profile->profAligns());
  profile->profAligns().SetAt(L"V", v);
  for (int i = 0; i < 500; ++i) {
    VerticalElement* e = nullptr;
    if (i % 2 == 1 && i + 1 < 500) {
      auto* c = new ParaCurve(v);
      c->setLength(10.0);
      e = c;
    } else {
      e = new PVILQ(v);
    }
    // Points are 30 apart and curves only 10 long, so neighbouring curves have room between them.
    e->setStation(i * 30.0);
    // Elevations go in pairs, 97, 97, 103, 103 and so on, so flat stretches alternate with grades
    // of 6 in 30, up and down, which gives the high/low list something to find.
    e->setElevation(100.0 + ((i / 2) % 2 ? 3.0 : -3.0));
    v->PVIElements().AddTail(e);
  }
  return v;
}

// Imitates the grid's notice that a cell edit has ended. The control id goes both in the header
// and in wParam, as WM_NOTIFY expects. SendMessage returns only after the handler has run, so the
// structure can live on the stack.
void SendEdit(CWnd& w, int row, int col, const wchar_t* text) {
  GV_DISPINFO info;
  info.hdr.hwndFrom = nullptr;
  info.hdr.idFrom = 1150;
  info.hdr.code = GVN_ENDLABELEDIT;
  info.item.row = row;
  info.item.col = col;
  info.item.strText = text;
  w.SendMessage(WM_NOTIFY, 1150, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

int main(int argc, char** argv) {
  // A smaller or non-numeric argument is raised to 3, so Median has samples to work on.
  const int repeats = argc > 1 ? std::max(3, std::atoi(argv[1])) : tw::bench::Pick(20, 3);
  // A device folder of the run's own: a job left by an earlier run would change what is measured.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tw-roads-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  app->SetScreenSize(480, 640);
  app->GetSurveyUtility().SetLengthUnit(1, 0);

  auto* model = new NDCModel();
  auto* view = new NDCView(model, "?roads", "msw", nullptr, nullptr);
  view->Init();
  gk::qt::BindWindowSurface(view->GetViewKey(), 480, 640);
  tw::mapview::InstallModelDrawing(model);
  theLXDoc().Init(1);
  theLXDoc().SetModelKey(static_cast<long>(model->GetModelKey()));

  AlignmentLQ* a = Generated(500);
  view->FitToScene();
  CAlignEditor editor;
  editor.ShowModeless(1);
  editor.Open(a, nullptr);
  ObjectCollection& list = a->coordGeoms().First()->GeomList();
  // Index 2 is the first curve of the pattern, so nearly the whole list lies after it and has to
  // be re-chained.
  auto* third = static_cast<CoordGeomType*>(list.GetAt(list.FindIndex(2)));

  std::vector<double> edit, floor;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = Clock::now();
    // Nothing changes the element's values between rounds, so each round repeats the same work.
    // The floor is timed right after the edit on the same alignment, and both halves end in a view
    // update, which makes the two figures comparable.
    editor.ElementEdited(third);
    view->DoUpdate(0);
    const auto t1 = Clock::now();
    a->RecomputeGeometry(third);
    a->Draw();
    view->DoUpdate(0);
    const auto t2 = Clock::now();
    edit.push_back(Ms(t0, t1));
    floor.push_back(Ms(t1, t2));
  }

  CProfileEditor profiles;
  profiles.ShowModeless(1);
  ProfAlignLQ* v = Profile500(a);
  profiles.Open(a, v, nullptr);
  std::vector<double> cell, highlow;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = Clock::now();
    // The text alternates between 102 and 101, so each edit brings a value different from the
    // previous one.
    SendEdit(profiles, 3, 2, r % 2 ? L"101" : L"102");
    const auto t1 = Clock::now();
    // Setting a check box from code raises no click, so the handler is called by hand.
    profiles.SetCheck(CProfileEditor::kHighLowToggle, 1);
    profiles.OnHighLowToggle();
    const auto t2 = Clock::now();
    // The list is switched off again after t2, outside both timings, so the next round starts from
    // the same state.
    profiles.SetCheck(CProfileEditor::kHighLowToggle, 0);
    profiles.OnHighLowToggle();
    cell.push_back(Ms(t0, t1));
    highlow.push_back(Ms(t1, t2));
  }
  const double e = Median(edit), f = Median(floor);
  std::printf("%-8s %10s %s\n", "case", "median ms", "note");
  std::printf("%-8s %10.2f %s\n", "edit", e, "alignment editor edit cycle, 500 elements, 480x640 frame");
  std::printf("%-8s %10.2f %s\n", "floor", f, "RecomputeGeometry + Draw + frame alone");
  std::printf("%-8s %10.2f ratio %.2f (target: under 50 ms and within 2x the floor)\n", "", e, f > 0 ? e / f : 0.0);
  std::printf("%-8s %10.2f %s\n", "profile", Median(cell), "profile cell edit, 500 PVIs (target under 30 ms)");
  std::printf("%-8s %10.2f %s\n", "highlow", Median(highlow), "high/low list fill, 500 PVIs");
  // _Exit below does not flush stdio buffers, so without this the results could be lost when the
  // output goes to a pipe or a file.
  std::fflush(stdout);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  // Ends without running destructors or exit handlers; the editors on the stack and the app, model
  // and view on the heap are never torn down.
  std::_Exit(0);
}
