/*
 * Turns a chosen case and three typed elements into a solved triangle with a text report, and
 * paints a schematic of the case. The case decides through kFields which element of m_t each field
 * holds. ReadField carries a field's text into m_t, and UpdateFields carries m_t back as text in
 * the job's format. OnOK runs the full path: read, solve, show, report. BuildReport depends on the
 * solution count that Solve stores, so Solve must come first.
 */
#include "app/cogo/TriangleDlg.h"

#include <algorithm>
#include <cmath>

#include "app/mapview/TextDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "tools/base/EditEx.h"
#include "tools/base/LoadStr.h"

namespace {
// Compared with != in UpdateFields, so it must stay exactly the value that TriangleCalc uses for
// an undefined element.
constexpr double kNull = -99999999.0;
constexpr double kDegPerRad = 57.295779513082;

// The elements the three fields hold, by case (0 a, 1 b, 2 c, 3 A, 4 B, 5 C).
constexpr int kFields[5][3] = {{0, 1, 2}, {3, 2, 4}, {0, 3, 4}, {0, 5, 1}, {0, 1, 3}};
// Indexed by element, not by field, so a caption follows its element to whichever field holds it.
constexpr UINT kCaptions[6] = {26197, 26198, 26199, 26200, 26202, 26207};

// Degrees run counter-clockwise from the right. The sine is subtracted because client y grows
// downwards: 270 degrees gives a point below o, with a larger y.
POINT Polar(POINT o, double r, double deg) {
  const double t = deg / kDegPerRad;
  return POINT{static_cast<LONG>(o.x + r * std::cos(t)), static_cast<LONG>(o.y - r * std::sin(t))};
}

// The end point is added apart from the 5 degree steps, since a sweep is rarely a multiple of 5. A
// sweep of 56.3 gives 12 points from 0 to 55, then one at 56.3.
std::vector<POINT> Arc(POINT o, double start, double sweep) {
  std::vector<POINT> pts;
  for (double a = 0; a < sweep; a += 5) pts.push_back(Polar(o, 15, start + a));
  pts.push_back(Polar(o, 15, start + sweep));
  return pts;
}

// Null without an application object; callers then show empty texts, and ReadField leaves the
// element undefined.
CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}
}  // namespace

// The range check guards the table index. Case 4 holds {0, 1, 3}, so a, b and A are given and
// element 5 is not.
bool triangle_isGiven(int triangleCase, int element) {
  if (triangleCase < 0 || triangleCase > 4) return false;
  for (int e : kFields[triangleCase])
    if (e == element) return true;
  return false;
}

std::vector<TriangleStroke> triangle_diagram(int triangleCase, int landscape) {
  const POINT A = landscape ? POINT{180, 180} : POINT{60, 215};
  const POINT C = landscape ? POINT{300, 180} : POINT{160, 215};
  const POINT B = landscape ? POINT{240, 90} : POINT{110, 140};
  // One base angle serves both layouts because both triangles are isosceles with the same slope:
  // 90 over 60 in landscape, 75 over 50 in portrait, each 1.5, which gives about 56.3 degrees.
  // Moving a corner means changing this too.
  const float g = static_cast<float>(std::atan(75.0 / 50.0) * kDegPerRad);
  auto mid = [](POINT p, POINT q) { return POINT{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
  std::vector<TriangleStroke> s;
  auto add = [&](int element, std::vector<POINT> pts, POINT label, UINT text, UINT align) {
    s.push_back({element, std::move(pts), label, text, align, triangle_isGiven(triangleCase, element)});
  };
  add(3, Arc(A, 0, g), Polar(A, 17, 0.3 * g), 26191, TA_LEFT | TA_BOTTOM);
  // The angle at B is 180 - 2g, written 2 * (90 - g), about 67.4 degrees. The arc starts at 180 +
  // g, the direction of A, and ends at 360 - g, the direction of C.
  add(4, Arc(B, 180 + g, 2 * (90 - g)), Polar(B, 17, 270), 26192, TA_CENTER | TA_TOP);
  add(5, Arc(C, 180 - g, g), Polar(C, 17, 180 - 0.3 * g), 26193, TA_RIGHT | TA_BOTTOM);
  // The alignments push each side's label outwards from its midpoint: right of BC, below CA and
  // left of AB.
  add(0, {B, C}, mid(B, C), 26194, TA_LEFT | TA_BOTTOM);
  add(1, {C, A}, mid(C, A), 26195, TA_CENTER | TA_TOP);
  add(2, {A, B}, mid(A, B), 26196, TA_RIGHT | TA_BOTTOM);
  return s;
}

CTriangleDlg::CTriangleDlg(CWnd* parent)
    : CXGDialog(kTemplate, parent), m_t{kNull, kNull, kNull, kNull, kNull, kNull, 0.0}, m_second{kNull, kNull, kNull,
                                                                                                 kNull, kNull, kNull,
                                                                                                 0.0} {
  for (auto& e : m_edit) e = std::make_unique<CEditEx>();
}

// Defined here because the header only declares CEditEx, and unique_ptr needs the complete type to
// delete it.
CTriangleDlg::~CTriangleDlg() = default;

void CTriangleDlg::ShowNotice(const CString& text) { ShellShowMessage(GetTitle(), text); }

void CTriangleDlg::ShowReport(const CString& text) {
  CTextDlg dlg(this);
  dlg.ShowText(GetTitle(), text, 0);
}

BOOL CTriangleDlg::OnInitDialog() {
  SetTitle(CLoadStr(26183));
  SetKeyLayout(1);
  SetLeftKey(CLoadStr(26184), 0);
  SetRightKey(GetAltRightKeyText2(), 595);
  SetHelpPage(L"Triangle.htm");
  CXGDialog::OnInitDialog();
  const int ids[3] = {kField1, kField2, kField3};
  for (int i = 0; i < 3; ++i) {
    m_edit[i]->SubclassDlgItem(ids[i], this);
    m_edit[i]->Init(0x100, this);
  }
  if (auto* list = static_cast<CComboBox*>(GetDlgItem(kCases))) {
    list->ResetContent();
    // The case number travels as item data, and OnCommand reads it back from there.
    for (int c = 0; c < 5; ++c) list->SetItemData(list->AddString(CLoadStr(26186 + c)), static_cast<DWORD_PTR>(c));
    list->SetCurSel(m_nCase);
  }
  UpdateFields();
  return TRUE;
}

// Fields count from 1. The index is not checked, so callers must pass 1 to 3: field 1 of case 1
// gives 3, the angle A.
int CTriangleDlg::FieldElement(int field) const { return kFields[m_nCase][field - 1]; }

double& CTriangleDlg::Element(int e) {
  double* v[6] = {&m_t.a, &m_t.b, &m_t.c, &m_t.A, &m_t.B, &m_t.C};
  return *v[e];
}

// Values in m_t are kept, so an element given in both cases reappears in its new field. SetCurSel
// sends no CBN_SELCHANGE, so this does not come back through OnCommand. Without a window only the
// case number changes.
void CTriangleDlg::SetCase(int triangleCase) {
  if (triangleCase < 0 || triangleCase > 4) return;
  m_nCase = triangleCase;
  if (auto* list = static_cast<CComboBox*>(GetSafeHwnd() ? GetDlgItem(kCases) : nullptr)) list->SetCurSel(m_nCase);
  UpdateFields();
  if (GetSafeHwnd()) Invalidate();
}

void CTriangleDlg::UpdateFields() {
  if (!GetSafeHwnd()) return;
  CSurveyUtility* u = Units();
  const int captions[3] = {2755, 2756, 2786};
  for (int f = 1; f <= 3; ++f) {
    const int e = FieldElement(f);
    SetDlgItemText(captions[f - 1], CLoadStr(kCaptions[e]));
    const double v = Element(e);
    CString t;
    if (v != kNull) {
      if (e < 3) t = u ? u->FormatDistance(v) : CString();
      else t = u ? u->FormatAngle(v, 0, 11, 0) : CString();
    }
    m_edit[f - 1]->SetWindowText(t);
    // The mode follows the element, not the field: field 1 holds side a in case 0 but angle A in
    // case 1.
    m_edit[f - 1]->SetMode(e < 3 ? 0x104 : 0x100);
  }
}

// Empty text makes the element undefined, and so does a call without a window, because no text is
// read then.
void CTriangleDlg::ReadField(int field, int update) {
  if (field < 1 || field > 3) return;
  CString text;
  if (GetSafeHwnd()) m_edit[field - 1]->GetWindowTextW(text);
  text.Trim();
  const int e = FieldElement(field);
  double v = kNull;
  CSurveyUtility* u = Units();
  if (!text.IsEmpty() && u) {
    // A distance the field's own menu delivered (an inverse) is taken exactly.
    if (e < 3 && m_edit[field - 1]->HasValue() && m_edit[field - 1]->GetValue() > 0.0)
      v = m_edit[field - 1]->GetValue();
    else v = e < 3 ? u->ReadDistance(text) : u->ParseAngle(text, 0, 11);
  }
  Element(e) = e < 3 ? triangle_checkSide(v) : triangle_checkAngle(v);
  if (update) UpdateFields();
}

int CTriangleDlg::Solve() {
  // Cleared first, so that a second solution from an earlier ambiguous case cannot linger when
  // this one has a single solution or none.
  m_second = TriangleSet{kNull, kNull, kNull, kNull, kNull, kNull, 0.0};
  m_nSolutions = triangle_solve(m_nCase, m_t, &m_second);
  return m_nSolutions;
}

CString CTriangleDlg::FormatSet(const TriangleSet& t) const {
  CSurveyUtility* u = Units();
  auto d = [u](double v) { return u ? u->FormatDistance(v) : CString(); };
  auto a = [u](double v) { return u ? u->FormatAngle(v, 0, 11, 0) : CString(); };
  return CLoadStr(26213) + d(t.a) + L"\r\n" + CLoadStr(26215) + d(t.b) + L"\r\n" + CLoadStr(26217) + d(t.c) +
         L"\r\n\r\n" + CLoadStr(26219) + a(t.A) + L"\r\n" + CLoadStr(26221) + a(t.B) + L"\r\n" + CLoadStr(26223) +
         a(t.C) + L"\r\n\r\n" + CLoadStr(26225) + (u ? u->FormatArea(t.area) : CString());
}

CString CTriangleDlg::BuildReport() const {
  CString report;
  if (m_nSolutions == 2) report += CLoadStr(26212);
  report += FormatSet(m_t);
  if (m_nSolutions == 2) report += CLoadStr(26226) + FormatSet(m_second);
  return report;
}

// A field that still has the focus has sent no EN_KILLFOCUS, so all three are read here, with
// update 0 so that none is rewritten before the others are read. The base OnOK is not called,
// which keeps the dialog open.
void CTriangleDlg::OnOK() {
  for (int f = 1; f <= 3; ++f) ReadField(f, 0);
  UpdateFields();
  if (!Solve()) {
    ShowNotice(CLoadStr(26240));
    return;
  }
  UpdateFields();
  ShowReport(BuildReport());
}

// Hides the window instead of ending it, so the case and elements are still there at the next
// showing. The command is posted and so runs after this handler has returned.
void CTriangleDlg::OnCancel() {
  HideModeless();
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* frame = app->GetMainFrame()) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

void CTriangleDlg::OnPaint() {
  CRect r;
  CLindquayApp* app = GetLindquayApp();
  CRect client;
  GetClientRect(&client);
  const int landscape = app && app->IsLandscape() && client.Width() > client.Height() ? 1 : 0;
  if (PaintAndLayout(r)) {
    // In a landscape screen the fields keep left of the diagram.
    const int w = landscape ? std::min(r.Width(), 170) : r.Width();
    if (CWnd* list = GetDlgItem(kCases)) list->MoveWindow(r.left + 2, r.top + 2, w - 4, 120);
    const int captions[3] = {2755, 2756, 2786};
    for (int i = 0; i < 3; ++i) {
      // Rows start 30, 56 and 82 below the top. With w at 170 the edits end at left + 166, short
      // of the landscape diagram's corner A at x 180.
      const int y = r.top + 30 + i * 26;
      if (CWnd* c = GetDlgItem(captions[i])) c->MoveWindow(r.left + 4, y + 3, 70, 18);
      m_edit[i]->MoveWindow(r.left + 78, y, w - 82, 22);
    }
  }
  CClientDC dc(this);
  dc.SetBkMode(TRANSPARENT);
  for (const TriangleStroke& s : triangle_diagram(m_nCase, landscape)) {
    const COLORREF colour = s.given ? RGB(255, 0, 0) : RGB(0, 0, 0);
    CPen pen(PS_SOLID, s.given ? 2 : 1, colour);
    CPen* old = dc.SelectObject(&pen);
    dc.Polyline(s.points.data(), static_cast<int>(s.points.size()));
    // The pen must leave the DC before its destructor runs at the end of the pass, as GDI cannot
    // delete a selected object.
    dc.SelectObject(old);
    dc.SetTextColor(colour);
    dc.SetTextAlign(s.align);
    dc.TextOut(s.label.x, s.label.y, CLoadStr(s.textId));
  }
  dc.SetTextAlign(TA_LEFT | TA_TOP);
}

BOOL CTriangleDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kCases && code == CBN_SELCHANGE) {
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kCases))) {
      const int sel = list->GetCurSel();
      if (sel >= 0) SetCase(static_cast<int>(list->GetItemData(sel)));
    }
    return TRUE;
  }
  if (code == EN_KILLFOCUS && (id == kField1 || id == kField2 || id == kField3)) {
    // Uses the default update, so the typed text is replaced by the job's format, or emptied if it
    // was no valid element.
    ReadField(id == kField1 ? 1 : id == kField2 ? 2 : 3);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
