/*
 * Runs the inverse tool bar, where points typed by name or picked on the map become a list of legs
 * that is computed and drawn. The first list entry is the start; each later one holds the leg's
 * end point, its kind and, for an arc, the second point. Typing and picking meet in FieldDone,
 * which goes on to ApplyEntries; that updates the list, moves the focus, has the whole list
 * computed again and redraws the sketch. Activate must run first, since it attaches the controls
 * and resets the entries. While m_bUpdating is set, edit and list notifications cause no action.
 */
#include "app/mapview/InverseToolbar.h"

#include <algorithm>
#include <string>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/TextDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "tools/base/FileUtils.h"

namespace {

constexpr const char* kSketch = "inversetoolbar";
constexpr int kPickCode = 2382;
// The position is the field number used throughout: 0 from, 1 to, 2 centre or middle point.
// m_edit, m_strName and m_pPoint follow the same order.
constexpr UINT kFields[3] = {CInverseToolbar::kFrom, CInverseToolbar::kTo, CInverseToolbar::kCentre};

CSurveyUtility& Units() {
  static CSurveyUtility fallback;
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetSurveyUtility() : fallback;
}

void LogToHistory(const CString& report) {
  if (CLindquayApp* app = GetLindquayApp()) app->LogCogoResults(report);
}

PNT Record(CgPointLQ* p) {
  PNT r;
  crds_initPnt(&r);
  if (p) p->getPnt(&r);
  return r;
}

}  // namespace

CInverseToolbar::CInverseToolbar() : m_report(Units()) { m_report.SetLogger(LogToHistory); }
CInverseToolbar::~CInverseToolbar() = default;

void CInverseToolbar::Activate(CgPoint* start) {
  // The controls are attached once, as soon as the window and its fields exist; later activations
  // only refill them.
  if (!m_bControlsReady && GetSafeHwnd() && GetDlgItem(kFrom)) {
    m_btnHistory.Initialize(this, kHistory, 2888, ShellText(22472), 0, 0, 12, 0, 32, 0);
    m_btnHistory.SetIcon(2888, CSize(24, 24));
    m_btnClose.Initialize(this, kClose, 595, ShellText(22458), 0, 0, 12, 0, 32, 0);
    m_btnClose.SetIcon(595, CSize(30, 30));
    m_btnClose.SetWindowText(ShellText(22458));
    SetEscapeCmd(kClose);
    m_comboKind.SubclassDlgItem(kKind, this);
    m_comboMode.SubclassDlgItem(kMode, this);
    for (int i = 0; i < 3; ++i) m_edit[i].SubclassDlgItem(kFields[i], this);
    m_bControlsReady = 1;
  }
  // Refilling the lists and fields can send notifications, which OnCommand must not take for the
  // user's choices.
  m_bUpdating = true;
  if (m_bControlsReady) {
    m_comboMode.ResetContent();
    m_comboMode.SetItemData(m_comboMode.AddString(ShellText(22456)), 1);
    m_comboMode.SetItemData(m_comboMode.AddString(ShellText(22455)), 0);
    // The mode outlives an activation, while the kind goes back to 1 below.
    m_comboMode.SelectByData(static_cast<unsigned long>(m_nMode), 1);
    m_comboKind.ResetContent();
    const UINT kinds[4] = {22454, 22457, 22460, 22518};
    // The item data is the kind itself, 1 to 4, which OnCommand hands to SetKind; the position in
    // the list is not used.
    for (int k = 0; k < 4; ++k) m_comboKind.SetItemData(m_comboKind.AddString(ShellText(kinds[k])), k + 1);
    for (CEditEx& e : m_edit) e.Init(0x110, this);
  }
  m_nKind = 1;
  if (m_bControlsReady) m_comboKind.SelectByData(1, 1);
  m_bUpdating = false;
  if (NDCModel* model = tw::mapview::ToolsModel()) model->ClearSketch("*");
  m_list.clear();
  for (int i = 0; i < 3; ++i) {
    m_strName[i].Empty();
    m_pPoint[i] = nullptr;
  }
  m_report.ClearLastTexts();
  m_report.ForgetLogged();
  // A null start, or a point of another class, gives null here, and the bar opens with an empty
  // first field.
  auto* p = dynamic_cast<CgPointLQ*>(start);
  if (p) {
    m_pPoint[0] = p;
    m_strName[0] = p->getName();
  }
  m_strResult = ShellText(22472);
  // Must come before the focus is set below, because FieldFocused and FieldDone do nothing until
  // the bar is initialized.
  SetInitialized(1);
  m_bSizeChanged = 1;
  UpdateControls();
  Layout();
  if (p) ApplyEntries();
  else FocusField(0);
}

// Only kinds 2 (azimuth) and 4 (distance) are answered. Another kind returns false and leaves text
// and value untouched.
bool CInverseToolbar::LastResult(int kind, CString* text, double* value) const {
  if (kind == 2) {
    *text = m_report.LastAzimuthText();
    *value = m_report.LastAzimuth();
  } else if (kind == 4) {
    *text = m_report.LastDistanceText();
    *value = m_report.LastDistance();
  } else {
    return false;
  }
  return true;
}

// More than a test: it looks the name up again and overwrites the field's stored point, with null
// when the name is not found.
bool CInverseToolbar::Resolves(int field) {
  m_pPoint[field] = tw::mapview::FindJobPoint(m_strName[field]);
  return m_pPoint[field] != nullptr;
}

void CInverseToolbar::SetFieldName(int field, const CString& name) {
  if (field < 0 || field > 2) return;
  m_strName[field] = name;
  UpdateControls();
}

void CInverseToolbar::FieldFocused(int field) {
  if (!GetInitialized() || field < 0 || field > 2) return;
  // Remembered so that a point picked on the map later goes into the field that had the focus
  // last.
  m_nPickTarget = field;
  UINT prompt = field == 0 ? 22459 : field == 1 ? 22519 : (m_nKind == 4 ? 22461 : 22476);
  tw::mapview::ToolsSetMapMessage(ShellText(prompt), 0);
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->SetPickListener(2, this);
}

// A name without a job point is wiped together with its pointer, so it cannot linger in a field.
// The entries are applied in either case, because an emptied field changes the list too.
void CInverseToolbar::FieldDone(int field) {
  if (!GetInitialized() || field < 0 || field > 2) return;
  ReadControls();
  if (!tw::mapview::FindJobPoint(m_strName[field], 1)) {
    m_strName[field].Empty();
    m_pPoint[field] = nullptr;
    UpdateControls();
  }
  ApplyEntries();
}

void CInverseToolbar::FocusField(int field) {
  if (m_edit[field].GetSafeHwnd()) m_edit[field].SetFocus();
  FieldFocused(field);
}

void CInverseToolbar::InputCallback(int code, void* data, long, unsigned) {
  // The pointer must have been passed as an Object pointer; it is turned back into one before the
  // step down to the point class.
  auto* item = static_cast<CgPointLQ*>(static_cast<Object*>(data));
  if (code != kPickCode || !item) return;
  // Kept in a local, as FieldFocused changes m_nPickTarget when the focus moves.
  const int field = m_nPickTarget;
  m_strName[field] = item->getName();
  if (field < 2) m_pPoint[field] = item;
  // The picked name must reach the edit before FieldDone runs, because FieldDone reads the edits
  // back and would otherwise bring the old text in again.
  UpdateControls();
  tw::mapview::EndMapTool();
  FieldDone(field);
}

// The list stays, so legs already entered keep the kind they were added with. The size flag is
// needed because Layout does nothing without it, and an arc shows a third field.
void CInverseToolbar::SetKind(int kind) {
  tw::mapview::EndMapTool();
  m_nKind = std::clamp(kind, 1, 4);
  m_bSizeChanged = 1;
  UpdateControls();
  Layout();
  Invalidate();
  if (Resolves(0)) FocusField(m_nKind == 1 ? 1 : 2);
}

void CInverseToolbar::SetMode(int mode) {
  tw::mapview::EndMapTool();
  m_nMode = mode == 0 ? 0 : 1;
  // The two modes build the list differently, so the old one cannot be carried over; ApplyEntries
  // starts a new one from the first field.
  m_list.clear();
  ApplyEntries();
  if (Resolves(0)) FocusField(1);
}

// In mode 1 the legs form a chain, with each end becoming the next start: entering A, B and C
// gives the list A, B, C. In mode 0 the start stays and a new leg replaces the old one, so the
// list holds at most two entries. Without a valid start the list is emptied.
void CInverseToolbar::ApplyEntries() {
  bool move = false;
  const bool arc = m_nKind >= 2;
  if (!Resolves(0)) {
    m_list.clear();
  } else {
    CgPointLQ* from = m_pPoint[0];
    // The first field must match the point new legs leave from: the chain's end in mode 1, the
    // fixed start in mode 0. When the user enters another point there, a new list begins.
    const bool restart = m_list.empty() || (m_nMode == 1 ? m_list.back().point != from : m_list.front().point != from);
    if (restart) {
      m_list.clear();
      m_list.push_back({0, from, nullptr});
      move = true;
    }
    const bool to = Resolves(1);
    const bool centre = Resolves(2);
    // A straight leg needs only its end, an arc its second point as well; until then the entries
    // wait in their fields.
    if (to && (!arc || centre)) {
      if (m_nMode == 0) m_list.resize(1);
      m_list.push_back({m_nKind, m_pPoint[1], arc ? m_pPoint[2] : nullptr});
      if (m_nMode == 1) {
        m_strName[0] = m_strName[1];
        m_pPoint[0] = m_pPoint[1];
      }
      m_strName[1].Empty();
      m_strName[2].Empty();
      m_pPoint[1] = m_pPoint[2] = nullptr;
      // The emptied names must be in the edits before the focus moves below. Leaving a field runs
      // FieldDone, which reads the edits and would bring the used names back.
      UpdateControls();
      move = true;
    } else if (!to) {
      if (m_nMode == 1 && centre) move = true;
      // A centre given for the next arc drops the old leg at once, leaving only the start.
      if (m_nMode == 0 && tw::mapview::FindJobPoint(m_strName[2])) {
        m_list.resize(1);
        move = true;
      }
    }
  }
  // An arc asks for its centre or middle point first and for its end after that; a straight leg
  // goes directly to the end.
  if (move) FocusField(m_nKind == 1 || Resolves(2) ? 1 : 2);
  ComputeInverse();
  DrawSketch();
}

// The list is replayed from its start each time, because the total, turned angle and area of a leg
// depend on the legs before it. An empty list leaves the result line as it was.
void CInverseToolbar::ComputeInverse() {
  if (m_list.empty()) return;
  if (CLindquayApp* app = GetLindquayApp()) {
    const TSC_STAT* state = app->GetState();
    // A missing state or a factor not above zero counts as 1, which leaves the distances unscaled.
    m_report.SetScaleFactor(state && state->ScaleFactor > 0.0 ? state->ScaleFactor : 1.0);
  }
  m_report.Start(Record(m_list.front().point));
  CString summary;
  // A leg runs from the entry before to this one, so the first entry supplies only a point.
  for (size_t i = 1; i < m_list.size(); ++i) {
    const PNT a = Record(m_list[i - 1].point), b = Record(m_list[i].point);
    if (m_list[i].kind == 1) summary = m_report.InverseLine(a, b);
    else summary = m_report.InverseArc(a, b, Record(m_list[i].second), m_list[i].kind);
  }
  m_report.LogLast();
  if (!summary.IsEmpty() && summary != m_strResult) {
    m_strResult = summary;
    UpdateControls();
  }
}

void CInverseToolbar::DrawSketch() {
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  // The old sketch goes first, so an emptied list or another UI mode leaves nothing behind on the
  // map.
  model->ClearSketch(kSketch);
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (frame && frame->GetUIMode() == 18 && !m_list.empty()) {
    const HC_KEY sketch = model->BeginSketch(kSketch);
    // The newest leg is drawn in colour 1 and older ones in 20. The start takes colour 1 while
    // there is at most one leg, as it then belongs to the newest.
    model->InsertSketchMarkerCgPoint(sketch, m_list.front().point, m_list.size() < 3 ? 1 : 20, "(*)", 4, 0, 0);
    for (size_t i = 1; i < m_list.size(); ++i) {
      const bool last = i + 1 == m_list.size();
      const int colour = last ? 1 : 20;
      CgPointLQ* a = m_list[i - 1].point;
      CgPointLQ* b = m_list[i].point;
      CgPointLQ* c = m_list[i].second;
      switch (m_list[i].kind) {
        case 1: model->InsertLineSegmentCgPoints(sketch, a, b, colour, "----", 2, last ? 1 : 0); break;
        case 2:
        case 3:
          model->InsertArcArrowCgPoints(sketch, a, b, c, m_list[i].kind == 2 ? 0 : 1, colour, "----", 2, last ? 1 : 0);
          break;
        case 4: model->InsertArcThroughArrowCgPoints(sketch, a, b, c, colour, "----", 2, last ? 1 : 0); break;
        default: break;
      }
    }
    // Marks a centre or middle point that is entered but not yet part of a leg.
    if (CgPointLQ* centre = tw::mapview::FindJobPoint(m_strName[2]))
      model->InsertSketchMarkerCgPoint(sketch, centre, 3, "(*)", 4, 0, 0);
  }
  tw::mapview::ToolsUpdateMap(0);
}

void CInverseToolbar::ReadControls() {
  if (!m_bControlsReady) return;
  for (int i = 0; i < 3; ++i) m_edit[i].GetWindowTextW(m_strName[i]);
}

void CInverseToolbar::UpdateControls() {
  if (!GetSafeHwnd() || !m_bControlsReady) return;
  m_bUpdating = true;
  for (int i = 0; i < 3; ++i) {
    CString shown;
    m_edit[i].GetWindowTextW(shown);
    // Written only when different, since setting an edit's text also resets its caret and
    // selection.
    if (shown != m_strName[i]) m_edit[i].SetWindowText(m_strName[i]);
  }
  SetDlgItemText(kResult, m_strResult);
  m_bUpdating = false;
}

void CInverseToolbar::Close() {
  tw::mapview::EndMapTool();
  if (NDCModel* model = tw::mapview::ToolsModel()) model->ClearSketch(kSketch);
  tw::mapview::ToolsUpdateMap(0);
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivateInverseTool(0, nullptr, nullptr, 0);
}

void CInverseToolbar::ShowHistory() {
  tw::mapview::EndMapTool();
  CLindquayApp* app = GetLindquayApp();
  if (!app) return;
  // The history is written in the program's text encoding (Windows-1252, or UTF-8 with its mark).
  std::wstring log;
  const CString path = app->GetJobFolder() + L"CogoCalcs.txt";
  if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) file_readMarkedText(path, log);
  CString text(log.c_str());
  // Everything is first brought down to single line feeds. Replacing them directly would turn an
  // existing CR LF into CR CR LF.
  text.Replace(L"\r\n", L"\n");
  text.Replace(L"\n", L"\r\n");
  CTextDlg dlg(tw::mapview::ToolsFrame());
  dlg.ShowText(ShellText(22472), text, 0);
}

BOOL CInverseToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  for (int i = 0; i < 3; ++i) {
    if (id != kFields[i]) continue;
    // The change comes from the tool bar itself, so it is consumed without being treated as input.
    if (m_bUpdating) return TRUE;
    if (code == EN_SETFOCUS) FieldFocused(i);
    else if (code == EN_KILLFOCUS) FieldDone(i);
    return TRUE;
  }
  if (id == kKind && code == CBN_SELCHANGE && !m_bUpdating) {
    const int sel = m_comboKind.GetCurSel();
    // The item data carries the kind stored by Activate; a list without a selection answers a
    // negative index and is skipped.
    if (sel >= 0) SetKind(static_cast<int>(m_comboKind.GetItemData(sel)));
    return TRUE;
  }
  if (id == kMode && code == CBN_SELCHANGE && !m_bUpdating) {
    const int sel = m_comboMode.GetCurSel();
    if (sel >= 0) SetMode(static_cast<int>(m_comboMode.GetItemData(sel)));
    return TRUE;
  }
  if (id == kClose) {
    Close();
    return TRUE;
  }
  if (id == kHistory) {
    ShowHistory();
    return TRUE;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

void CInverseToolbar::Layout() {
  if (!m_bSizeChanged || !GetSafeHwnd() || !m_bControlsReady) return;
  CRect rc;
  GetClientRect(&rc);
  const int right = rc.left + std::min<int>(rc.Width(), 400);
  const int width = right - rc.left;
  // The lowest row takes 33 pixels and the two upper rows share the rest: a height of 93 gives 30
  // each. The floor of 10 keeps the sizes positive in a very low window.
  const int h = std::max(10, (static_cast<int>(rc.Height()) - 33) / 2);
  // Row 1: the result line and the history button.
  m_btnHistory.MoveWindow(right - (h - 1), rc.top + 1, h - 1, h - 1);
  if (CWnd* result = GetDlgItem(kResult))
    result->MoveWindow(rc.left + 5, rc.top + 1, right - (h - 1) - 5 - rc.left, h - 1);
  // Row 2: label and field pairs.
  const bool arc = m_nKind >= 2;
  const int columns = arc ? 6 : 4;
  const int cw = width / columns;
  const int y2 = rc.top + h;
  const UINT labels[3] = {kFromLabel, kToLabel, kCentreLabel};
  // For an arc the centre sits between the two ends, matching the order in which the fields are
  // asked for. The tab of values is indexed by field number and gives the pair's place from the
  // left.
  const int order[3] = {0, arc ? 2 : 1, 1};  // column pair of from, to, centre
  SetDlgItemText(kFromLabel, arc ? ShellText(22511) : ShellText(22513));
  SetDlgItemText(kToLabel, arc ? ShellText(22512) : ShellText(22514));
  SetDlgItemText(kCentreLabel, m_nKind == 4 ? ShellText(22463) : ShellText(22462));
  for (int i = 0; i < 3; ++i) {
    const bool shown = i < 2 || arc;
    GetDlgItem(labels[i])->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    m_edit[i].ShowWindow(shown ? SW_SHOW : SW_HIDE);
    if (!shown) continue;
    const int x = rc.left + order[i] * 2 * cw;
    GetDlgItem(labels[i])->MoveWindow(x + 1, y2 + 2, cw - 2, h - 4);
    const int ex = x + cw;
    // The rightmost field takes the pixels the division leaves over. At a width of 400 with six
    // columns of 66 it gets 69, while the others get 65.
    const int ew = order[i] * 2 + 2 == columns ? right - ex - 1 : cw - 1;
    m_edit[i].MoveWindow(ex, y2, ew, h - 2);
  }
  // Row 3: the two lists and the close button.
  const int y3 = rc.bottom - 32;
  // The 74 pixels are kept back for the close button: a width of 400 gives two lists of 163, and
  // the button starts 327 from the left.
  const int cwide = (width - 74) / 2;
  m_comboMode.MoveWindow(rc.left + 1, y3, cwide - 1, 30);
  m_comboKind.MoveWindow(rc.left + 1 + cwide, y3, cwide - 1, 30);
  m_btnClose.MoveWindow(rc.left + 1 + 2 * cwide, y3, right - (rc.left + 1 + 2 * cwide) - 1, 31);
  // Until the flag is set again, further calls return at once.
  m_bSizeChanged = 0;
}
