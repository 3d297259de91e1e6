/*
 * Takes three point names, works out up to three distances and shows them as texts and as a map
 * sketch. Edits reach OnCommand, which reads the names and calls Compute; Compute resolves the
 * points, lets the free function tape_compute do the arithmetic, fills the texts and ends in
 * DrawSketch. The names live in m_name, so they outlast the window and can be set before it
 * exists.
 */
#include "app/cogo/TapeDlg.h"

#include <cmath>
#include <cwchar>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "tools/base/EditEx.h"
#include "tools/base/LoadStr.h"

namespace {
constexpr double kNull = -99999999.0;
constexpr int kFields[3] = {CTapeDlg::kPoint1, CTapeDlg::kPoint2, CTapeDlg::kPoint3};
constexpr int kTexts[3] = {CTapeDlg::kBaseline, CTapeDlg::kFirst, CTapeDlg::kSecond};

// The choice is made once, when the dialog is constructed.
UINT TemplateFor() {
  CLindquayApp* app = GetLindquayApp();
  return app && app->IsLandscape() ? CTapeDlg::kLandscapeTemplate : CTapeDlg::kTemplate;
}
}  // namespace

TapeDistances tape_compute(const PNT* p1, const PNT* p2, const PNT* p3, double scale) {
  TapeDistances d{kNull, kNull, kNull};
  // The negated test also catches a scale that is not a number, which a plain "scale <= 0" would
  // let through.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
  // A difference of 30 east and 40 north is 50 on the grid; with a scale of 0.5 the result is 100.
  auto h = [scale](const PNT* a, const PNT* b) { return std::hypot(b->E - a->E, b->N - a->N) / scale; };
  if (!p1 || !p2 || !crds_xyDefined(p1) || !crds_xyDefined(p2)) return d;
  d.baseline = h(p1, p2);
  // Without a usable third point the baseline still stands and the other two stay at the null
  // mark.
  if (p3 && crds_xyDefined(p3)) d.first = h(p1, p3), d.second = h(p2, p3);
  return d;
}

CTapeDlg::CTapeDlg(CWnd* parent) : CXGDialog(TemplateFor(), parent) {
  for (auto& e : m_edit) e = std::make_unique<CEditEx>();
}

CTapeDlg::~CTapeDlg() = default;

int CTapeDlg::Open() {
  ShowModeless(1);
  // Computing at every opening picks up points that were moved or deleted while the dialog was
  // hidden.
  Compute();
  return 1;
}

BOOL CTapeDlg::OnInitDialog() {
  SetTitle(CLoadStr(15104));
  SetKeyLayout(1);
  SetLeftKey(CLoadStr(15052), 2712);
  SetRightKey(GetAltRightKeyText2(), 595);
  SetHelpPage(L"Tape_Distances.htm");
  CXGDialog::OnInitDialog();
  // The fields take the kept names; their change notices wait until all three are in.
  m_bFilling = 1;
  for (int i = 0; i < 3; ++i) {
    m_edit[i]->SubclassDlgItem(kFields[i], this);
    m_edit[i]->Init(56, this);
    m_edit[i]->SetWindowText(m_name[i]);
  }
  m_bFilling = 0;
  Compute();
  return TRUE;
}

void CTapeDlg::ReadNames() {
  // Without a window the fields hold nothing to read, and names set through Name() are kept.
  if (!GetSafeHwnd()) return;
  for (int i = 0; i < 3; ++i) {
    m_edit[i]->GetWindowTextW(m_name[i]);
    m_name[i].Trim();
  }
}

bool CTapeDlg::Resolve(int i, PNT& out) const {
  if (m_name[i].IsEmpty()) return false;
  CgPointLQ* p = tw::mapview::FindJobPoint(m_name[i], 0);
  if (!p) return false;
  // The record is written only once the point is found; callers must go by the return value.
  crds_initPnt(&out);
  p->getPnt(&out);
  return true;
}

CString CTapeDlg::Text(int id) const {
  for (int i = 0; i < 3; ++i)
    if (kTexts[i] == id) return m_text[i];
  return CString();
}

void CTapeDlg::Compute() {
  PNT p[3];
  bool have[3];
  for (int i = 0; i < 3; ++i) have[i] = Resolve(i, p[i]);
  CLindquayApp* app = GetLindquayApp();
  const double scale = app && app->GetState() ? app->GetState()->ScaleFactor : 1.0;
  const TapeDistances d =
      tape_compute(have[0] ? &p[0] : nullptr, have[1] ? &p[1] : nullptr, have[2] ? &p[2] : nullptr, scale);
  const double v[3] = {d.baseline, d.first, d.second};
  for (int i = 0; i < 3; ++i) {
    m_text[i].Empty();
    // The exact comparison works because tape_compute passes the null mark through unchanged. The
    // text was emptied just before, so an old distance does not linger.
    if (v[i] == kNull) continue;
    const CString dist = app ? app->GetSurveyUtility().FormatDistance(v[i]) : CString();
    m_text[i].Format(CLoadStr(15105).GetString(), dist.GetString());
  }
  if (GetSafeHwnd())
    for (int i = 0; i < 3; ++i) SetDlgItemText(kTexts[i], m_text[i]);
  DrawSketch(0);
}

void CTapeDlg::DrawSketch(int clearOnly) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  model->ClearSketch(kSketch);
  if (!clearOnly) {
    PNT p[3];
    bool have[3];
    for (int i = 0; i < 3; ++i) have[i] = Resolve(i, p[i]);
    // A single known end gets its marker alone. The baseline needs both ends, and the third point
    // with its two lines is drawn only on top of a complete baseline.
    if (have[0] || have[1]) {
      const HC_KEY sketch = model->BeginSketch(kSketch);
      for (int i = 0; i < 2; ++i)
        if (have[i]) model->InsertSketchMarker(sketch, &p[i], 5, "(*)", 4, 1, 1);
      if (have[0] && have[1]) {
        model->InsertLineSegment(sketch, &p[0], &p[1], 1, "----", 2, 0);
        if (have[2]) {
          model->InsertSketchMarker(sketch, &p[2], 5, "(*)", 4, 1, 3);
          model->InsertLineSegment(sketch, &p[0], &p[2], 3, "----", 1, 0);
          model->InsertLineSegment(sketch, &p[1], &p[2], 3, "----", 1, 0);
        }
      }
    }
  }
  tw::mapview::ToolsUpdateMap(0);
}

void CTapeDlg::OnOK() {
  ReadNames();
  // OK leaves the sketch on the map for the map view that follows, while OnCancel removes it.
  DrawSketch(0);
  HideModeless();
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->ShowMapViewBar(1, this);
}

void CTapeDlg::OnCancel() {
  DrawSketch(1);
  HideModeless();
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

void CTapeDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  const int w = r.Width();
  const int labels[3] = {2996, 2997, 2998};
  for (int i = 0; i < 3; ++i) {
    // The fields start 6, 34 and 62 below the top; the last ends at 84, clear of the result rows,
    // which start at 100.
    const int y = r.top + 6 + i * 28;
    if (CWnd* l = GetDlgItem(labels[i])) l->MoveWindow(r.left + 4, y + 3, 70, 18);
    m_edit[i]->MoveWindow(r.left + 78, y, w - 82, 22);
  }
  const int captions[3] = {3003, 3004, 3005};
  for (int i = 0; i < 3; ++i) {
    const int y = r.top + 100 + i * 24;
    if (CWnd* c = GetDlgItem(captions[i])) c->MoveWindow(r.left + 4, y, 70, 20);
    if (CWnd* t = GetDlgItem(kTexts[i])) t->MoveWindow(r.left + 78, y, w - 82, 20);
  }
}

BOOL CTapeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  int field = -1;
  for (int i = 0; i < 3; ++i)
    if (kFields[i] == id) field = i;
  if (field >= 0 && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
    // SetWindowText raises change notices while OnInitDialog is still filling. Reading then would
    // overwrite names not yet put into their fields with blanks.
    if (m_bFilling) return TRUE;
    ReadNames();
    // An unknown name is reported only on leaving the field, since a half-typed name is often
    // unknown; the distances follow every change.
    if (code == EN_KILLFOCUS && !m_name[field].IsEmpty() && !tw::mapview::FindJobPoint(m_name[field], 0))
      ShellShowMessage(CLoadStr(25072), CLoadStr(25073));
    Compute();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
