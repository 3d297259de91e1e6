/*
 * Forwards stake-out's drawing and picking to whichever part of the application is there to take
 * it. App(), View() and Model() look their object up afresh on each call, and a missing link in
 * that chain turns the call into a no-op or a zero result. Sketches and work-area graphics go to
 * the model, centring, zooming and turning to the view, picks and the section view to the main
 * frame. BeginSketch comes before the marker, line and circle calls, because they need the key it
 * returns.
 */
#include "app/stakeout/MapCalls.h"

#include <cmath>

#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCControl.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ViewControlDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapBars.h"
#include "platform/framework/values/CString.h"
#include "tools/calc/DCalc.h"

namespace tw::stakeout::map {
namespace {

CLindquayApp* App() { return GetLindquayApp(); }
NDCView* View() { return App() ? App()->GetNDCView() : nullptr; }
NDCModel* Model() {
  NDCView* v = View();
  return v ? v->GetNDCModel() : nullptr;
}

}  // namespace

void SetUpdates(int on) {
  // Just the application is needed here, so the switch is passed on even while there is no view.
  if (CLindquayApp* app = App()) app->SetMapUpdateEnabled(on);
}

void Update(int flags) {
  if (NDCView* v = View()) v->UpdateMap(flags);
}

void SetMessage(const CString& text) {
  if (NDCView* v = View()) v->SetMapMessage(text, 0);
}

void SetRotation(double azimuth, const CString& label) {
  if (NDCView* v = View()) v->SetMapRotation(azimuth, static_cast<const wchar_t*>(label));
}

void CenterOn(const PNT& p) {
  if (NDCView* v = View()) v->CenterOnPnt(&p, 0);
}

void ZoomTo(const PNT& a, const PNT& b) {
  // The target's marker and the prism's arrow stay whole inside the map: each point lies at
  // least this many pixels from the map's edges.
  constexpr int kMarkPixels = 24;
  if (NDCView* v = View()) v->ZoomToPnts(&a, &b, 0.2, kMarkPixels);
}

void SaveCamera() {
  CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
  if (CLindquayView* view = frame ? frame->GetMapView() : nullptr) view->SaveRestoreCamera(1);
}

void RedrawArrow() {
  if (NDCView* v = View()) v->DrawPositionArrow(1, 0, 0, 0, 0, 0);
}

void SetModelDisplayMode(int mode) {
  if (CViewControlDlg* bar = tw::mapview::ViewControlBar()) bar->SetModelDisplayMode(mode);
  else if (NDCView* v = View()) v->SetModelDisplayMode(mode, 0);
}

long BeginSketch() {
  NDCModel* m = Model();
  return m ? m->BeginSketch("staking") : 0;
}

void ClearSketch() {
  if (NDCModel* m = Model()) m->ClearSketch("staking");
}

void SketchMarker(long sketch, const PNT& p, int colour, const char* symbol, double size, double contrast,
                  int contrastColour) {
  // Key 0 is what BeginSketch returns without a map; the test keeps a marker from being sent to a
  // segment that was not opened.
  if (NDCModel* m = Model(); m && sketch)
    m->InsertSketchMarker(static_cast<HC_KEY>(sketch), &p, colour, symbol, size, contrast, contrastColour);
}

void SketchLine(long sketch, const PNT& a, const PNT& b, int colour, const char* pattern, double weight, int arrow) {
  if (NDCModel* m = Model(); m && sketch)
    m->InsertLineSegment(static_cast<HC_KEY>(sketch), &a, &b, colour, pattern, weight, arrow);
}

void SketchCircle(long sketch, const PNT& c, double r, int colour, const char* pattern, double weight, int filled,
                  int fillColour) {
  NDCModel* m = Model();
  if (!m || !sketch) return;
  const auto key = static_cast<HC_KEY>(sketch);
  // Both ends start as copies of the centre, so they keep its elevation while E and N are
  // replaced.
  PNT a = c, b = c;
  for (int i = 0; i < 36; ++i) {
    // Angles run clockwise from north, hence sine for E and cosine for N. With r = 2, step 0 joins
    // (E, N + 2) to about (E + 0.35, N + 1.97), and step 35 ends at 360 degrees, back on the first
    // point.
    const double t0 = i * 10.0 * kCalcDegToRad, t1 = (i + 1) * 10.0 * kCalcDegToRad;
    a.E = c.E + r * std::sin(t0), a.N = c.N + r * std::cos(t0);
    b.E = c.E + r * std::sin(t1), b.N = c.N + r * std::cos(t1);
    m->InsertLineSegment(key, &a, &b, colour, pattern, weight, 0);
    // One spoke per chord, from the centre to the chord's start, makes 36 spokes ten degrees
    // apart.
    if (filled) m->InsertLineSegment(key, &c, &a, fillColour, "----", 1, 0);
  }
}

void ClearStakeLineGraphics() {
  if (NDCModel* m = Model()) m->ClearSketch("stakeline");
}

void ClearWorkareaMarkers(int set) {
  if (NDCModel* m = Model()) m->ClearWorkareaMarkers(set);
}

void DrawWorkareaPoint(const PNT& p, int symbol, int set) {
  if (NDCModel* m = Model()) m->DrawWorkareaPoint(&p, symbol, set, 0, nullptr, 1);
}

void ClearConstructionLines(int group) {
  if (NDCModel* m = Model()) m->ClearConstructionLines(group);
}

void DrawConstructionLine(const PNT& a, const PNT& b, int group) {
  if (NDCModel* m = Model()) m->DrawConstructionLine(&a, &b, 0, 0, group);
}

bool LoadSymbolImage(int symbol, std::vector<unsigned char>* pixels, int* width, int* height) {
  NDCModel* m = Model();
  return m && m->LoadSymbolImage(symbol, pixels, width, height);
}

int PickPoint(const CString& prompt, void (*callback)(int, CgPointLQ*)) {
  CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
  return frame && frame->ActivateSelectPointTool(1, static_cast<const wchar_t*>(prompt), nullptr, callback, 0, nullptr)
             ? 1
             : 0;
}

void EndPointPick() {
  // The tool call of PickPoint with 0 as its first argument ends the pick, so prompt and callback
  // are null.
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr)
    frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 0, nullptr);
}

void PickLine(CWnd* requester) {
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr) frame->ActivateSelectLineTool(1, requester);
}

void ShowMapFor(CWnd* caller) {
  // A caller that is not a CXGDialog is passed on as null.
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr)
    frame->ShowMapViewBar(1, dynamic_cast<CXGDialog*>(caller));
}

long ShowSectionView(int on) {
  CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
  return frame ? frame->ShowSectionView(on) : 0;
}

void FitSectionView(double minX, double maxX, double minY, double maxY) {
  CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
  CNDCSectionViewbar* bar = frame ? frame->GetSectionViewBar() : nullptr;
  // The bar's child is used only if it really is a CNDCControl; otherwise neither the fit nor the
  // redraw takes place.
  auto* view = bar ? dynamic_cast<CNDCControl*>(bar->GetDlgItem(CNDCSectionViewbar::kView)) : nullptr;
  if (!view) return;
  view->FitVolume(minX, maxX, minY, maxY, 0.05, 0);
  view->Redraw();
}

}  // namespace tw::stakeout::map
