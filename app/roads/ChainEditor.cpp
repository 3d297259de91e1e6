/*
 * Edits a chain, an ordered list of point names, directly in the job's object, with a backup copy
 * that Cancel restores. Open takes the chain and the backup and fills the grid; single picks
 * arrive through a static callback and line picks through a window message, and both end in
 * AddPoint. OK can also turn the chain into a vertical profile of the alignment, with stations
 * summed from point to point. Both ways out pass through Close, which drops the backup and hands
 * the chain to the owner.
 */
#include "app/roads/ChainEditor.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/RoadsGrid.h"
#include "app/roads/EditorSeams.h"
#include "app/shell/MainFrm.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"
#include "tools/base/SegmentPnt.h"
#include "tools/model/CgPoint.h"
#include "tools/model/PointType.h"

// The pick callback is a static function without an object, so it finds the editor here. The
// latest instance constructed receives the answers.
CChainEditor* CChainEditor::s_pThis = nullptr;

namespace {
// The order matters: the icon and text arrays in OnInitDialog and the button positions in
// PlaceControls use the same indexes.
constexpr UINT kButtonIds[4] = {CChainEditor::kPickPoint, CChainEditor::kRemovePoint, CChainEditor::kPickLine,
                                CChainEditor::kRemoveAll};

// Whether the alignment already has a profile or a vertical alignment of that name.
bool ProfileNameUsed(AlignmentLQ& alignment, const CString& name) {
  if (alignment.profiles().Find(name)) return true;
  // The names inside each profile are searched too, because CreateProfileFromChain gives the
  // profile and its vertical alignment the same name.
  for (POSITION pos = alignment.profiles().GetStartPosition(); pos;) {
    CString key;
    Profile* profile = nullptr;
    alignment.profiles().GetNextAssoc(pos, key, profile);
    if (profile && profile->profAligns().Find(name)) return true;
  }
  return false;
}
}  // namespace

CChainEditor::CChainEditor() : CElementEditor(kTemplate, 20784) {
  s_pThis = this;
  SetHelpPage(L"chain_element.htm");
}

CChainEditor::~CChainEditor() {
  // Clears the pointer only if it is still this editor, so a newer instance keeps its answers.
  if (s_pThis == this) s_pThis = nullptr;
}

BOOL CChainEditor::OnInitDialog() {
  CElementEditor::OnInitDialog();
  const int icons[4] = {633, 0, 657, 695};
  const UINT texts[4] = {20786, 20788, 20785, 20787};
  for (int i = 0; i < 4; ++i) {
    if (!GetDlgItem(kButtonIds[i])) continue;
    m_pButtons[i] = std::make_unique<CBtn>();
    m_pButtons[i]->Initialize(this, static_cast<int>(kButtonIds[i]), icons[i], Text(texts[i]).GetString(), 0, 0, 13, 0,
                              icons[i] ? 16 : 32);
    // The second button has no icon, so it shows a caption of its own and its entry in texts goes
    // only to Initialize.
    m_pButtons[i]->SetWindowText(i == 1 ? Text(20789) : Text(texts[i]));
    if (icons[i]) m_pButtons[i]->SetIcon(icons[i], CSize(16, 16));
  }
  UpdateButtons();
  return TRUE;
}

void CChainEditor::Open(ChainLQ* chain, AlignmentLQ* alignment, CAlignEditor* owner) {
  if (!chain) return;
  EnsureWindow();
  m_pChain = chain;
  m_pAlignment = alignment;
  m_pOwner = owner;
  m_nSelectedRow = 0;
  // Copied before any edit, because the editor changes the chain itself and not a working copy.
  m_pBackup = std::make_unique<ChainLQ>(chain->getParent());
  m_pBackup->Copy(chain);
  FillGrid();
}

void CChainEditor::AddPoint(const CString& name, int refresh) {
  if (!m_pChain || name.IsEmpty()) return;
  CStringList& list = m_pChain->getList();
  // A name already in the chain is ignored and keeps its place: adding A, B and C to a chain
  // holding B gives B, A, C.
  for (POSITION pos = list.GetHeadPosition(); pos;)
    if (list.GetNext(pos) == name) return;
  list.AddTail(name);
  if (refresh) {
    FillGrid();
    UpdateButtons();
  }
}

void CChainEditor::RemovePoint(const CString& name) {
  if (!m_pChain) return;
  CStringList& list = m_pChain->getList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    // GetNext moves pos on, so the position of the name just read is kept for RemoveAt. One match
    // is enough, as AddPoint admits no duplicates.
    const POSITION at = pos;
    if (list.GetNext(pos) == name) {
      list.RemoveAt(at);
      break;
    }
  }
  FillGrid();
}

void CChainEditor::AddPickedLines(figure_rec* line) {
  // A null line adds nothing, but the dialog is still shown again, since it was hidden for the
  // pick.
  if (line)
    for (segment_pnt* node = line->first; node; node = node->next) {
      AddPoint(CString(node->pnt.name), 0);
      // The segments may form a ring; stopping when the next one is the first again takes each
      // point once and ends the loop.
      if (node->next == line->first) break;
    }
  ShowModeless(1);
  FillGrid();
  UpdateButtons();
}

void CChainEditor::FillGrid() {
  CGridCtrl& g = Grid();
  if (!g.GetSafeHwnd() || !m_pChain) return;
  tw::roads::ResetListGrid(g, {20790, 20791, 20792});
  g.SetImageList(tw::roads::RoadImages(m_pImages));
  CStringList& list = m_pChain->getList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    const CString name = list.GetNext(pos);
    const int row = g.InsertRow(name);
    g.SetRowHeight(row, 18);
    // A name that does not resolve to a point stays listed with image 29 and no coordinates, so
    // the user can see which one blocks OK.
    auto* point = dynamic_cast<PointType*>(theLXDoc().ResolvePntRef(name.GetString()));
    if (point) {
      g.SetItemImage(row, 0, point->getPointGeometry() == 2 ? 21 : 20);
      g.SetItemText(row, 1, Dist(point->getNorthing()));
      g.SetItemText(row, 2, Dist(point->getEasting()));
    } else {
      g.SetItemImage(row, 0, 29);
    }
  }
  g.ExpandColumnsToFit();
  m_bLayoutDirty = 1;
  Invalidate();
  Highlight([this] { m_pChain->DrawElement(); }, {}, {});
}

void CChainEditor::UpdateButtons() {
  if (!GetSafeHwnd()) return;
  // OK needs at least one point and every name resolved; OnOK makes the same test again.
  const bool acceptable = m_pChain && !m_pChain->getList().IsEmpty() && m_pChain->AllPointsResolved();
  if (m_pKeys[0] && m_pKeys[0]->GetSafeHwnd()) m_pKeys[0]->EnableWindow(acceptable ? TRUE : FALSE);
  if (CWnd* remove = GetDlgItem(kRemovePoint)) remove->EnableWindow(m_nSelectedRow > 0 ? TRUE : FALSE);
}

void CChainEditor::OnGridClick(int row, int col) {
  (void)col;
  // Row 0 is the heading, so a click there or outside the rows clears the selection and disables
  // Remove.
  m_nSelectedRow = 0;
  if (row >= 1) m_nSelectedRow = row;
  UpdateButtons();
}

void CChainEditor::OnPointPickedCallback(int code, CgPointLQ* point) {
  if (s_pThis) s_pThis->PickAnswered(code, point, true);
}

void CChainEditor::OnPointPicked(int row, CgPointLQ* point) {
  (void)row;
  if (point) AddPoint(point->getName(), 1);
}

BOOL CChainEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
  tw::roads::EditorUi& ui = tw::roads::GetEditorUi();
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case kPickPoint: StartPick(0, 20795, &CChainEditor::OnPointPickedCallback); return TRUE;
    case kRemovePoint:
      // The selected row can outlast its point: removing the last of three points leaves the
      // heading and two rows, so row 3 is no longer below the count of 3.
      if (m_nSelectedRow > 0 && m_nSelectedRow < Grid().GetRowCount()) {
        const CString name = Grid().GetItemText(m_nSelectedRow, 0);
        CString text;
        text.Format(Text(20800), name.GetString());
        if (ui.AskOkCancel(Text(20799), text, this) == IDOK) RemovePoint(name);
      }
      return TRUE;
    case kPickLine:
      // The answer does not come back from this call but later, as kLinePickedMessage in
      // WindowProc.
      ui.PickLine(this);
      HideModeless();
      return TRUE;
    case kRemoveAll:
      if (m_pChain && ui.AskOkCancel(Text(20797), Text(20798), this) == IDOK) {
        m_pChain->getList().RemoveAll();
        FillGrid();
      }
      return TRUE;
    default: return CElementEditor::OnCommand(wParam, lParam);
  }
}

LRESULT CChainEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CMainFrame::kLinePickedMessage) {
    AddPickedLines(reinterpret_cast<figure_rec*>(lParam));
    return 0;
  }
  return CElementEditor::WindowProc(message, wParam, lParam);
}

int CChainEditor::CreateProfileFromChain() {
  if (!m_pChain || !m_pAlignment) return 0;
  AlignmentLQ& alignment = *m_pAlignment;
  tw::roads::EditorUi& ui = tw::roads::GetEditorUi();
  CString name;
  // Offers the first free number: if the names for 1 and 2 are used, it suggests 3.
  for (int n = 1;; ++n) {
    name.Format(Text(20802), n);
    if (!ProfileNameUsed(alignment, name)) break;
  }
  // A name in use is refused: the profile of that name (possibly the one stake-out follows)
  // is never replaced.
  for (;;) {
    // Cancelling returns before anything is created, so the alignment is unchanged.
    if (!ui.AskText(Text(20804), Text(20803), name, this)) return 0;
    name.Trim();
    if (!name.IsEmpty() && !ProfileNameUsed(alignment, name)) break;
    CString text;
    text.Format(Text(20805), name.GetString());
    ui.ShowMessage(Text(20804), text, this);
  }
  auto* profile = new Profile(&alignment.profiles());
  alignment.profiles().SetAt(name, profile);
  auto* vertical = new ProfAlignLQ(&profile->profAligns());
  vertical->setName(name);
  profile->profAligns().SetAt(name, vertical);
  alignment.SetCurrentProfAlign(vertical, name);

  // Stations start at the chain's own start, or at 0 if that is undefined, and grow by the
  // horizontal distance between points. A start of 100 with distances of 25 and 40 gives 100, 125
  // and 165.
  double station = m_pChain->getStaStart();
  if (!IsDefinedValue(station)) station = 0.0;
  const CgPoint* previous = nullptr;
  CStringList& list = m_pChain->getList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    const CString pointName = list.GetNext(pos);
    auto* point = dynamic_cast<CgPoint*>(theLXDoc().ResolvePntRef(pointName.GetString()));
    // A skipped point does not become previous, so the next distance runs from the last point
    // used.
    if (!point) continue;
    if (previous) {
      const double d = ui.HorizontalDistance(previous, point);
      if (IsDefinedValue(d)) station += d;
    }
    auto* pvi = new PVILQ(vertical);
    pvi->setStation(station);
    pvi->setElevation(point->getElevation());
    vertical->PVIElements().AddTail(pvi);
    previous = point;
  }
  return 1;
}

void CChainEditor::OnOK() {
  m_nClosedWith = 1;
  if (!m_pChain || m_pChain->getList().IsEmpty() || !m_pChain->AllPointsResolved()) return;
  // The edits are already in the chain, so only the optional profile is left to do. Answering no,
  // or cancelling the name, still closes the editor with the edits kept.
  if (tw::roads::GetEditorUi().AskYesNo(Text(20793), Text(20794), this) == 1) CreateProfileFromChain();
  Close();
}

void CChainEditor::OnCancel() {
  m_nClosedWith = 0;
  // Restores the contents into the same object, so pointers to the chain stay valid. It must come
  // before Close, which deletes the backup.
  if (m_pChain && m_pBackup) m_pChain->Copy(m_pBackup.get());
  Close();
}

void CChainEditor::PlaceControls(const CRect& area) {
  CRect client;
  GetClientRect(&client);
  // Three columns with one-pixel gaps: a width of 240 gives w = 79 and buttons at 1, 81 and 161.
  // The last key takes the rest of its row, here 78.
  const int w = client.Width() / 3 - 1;
  const int y = client.bottom - 33 - 33;
  int x = 1;
  for (int i : {0, 1, 2}) {
    if (CWnd* b = GetDlgItem(kButtonIds[i])) b->MoveWindow(x, y, w, 32);
    x += w + 1;
  }
  const int keyY = client.bottom - 33;
  if (m_pKeys[0] && m_pKeys[0]->GetSafeHwnd()) m_pKeys[0]->MoveWindow(1, keyY, w, 32);
  if (CWnd* b = GetDlgItem(kRemoveAll)) b->MoveWindow(2 + w, keyY, w, 32);
  if (m_pKeys[1] && m_pKeys[1]->GetSafeHwnd())
    m_pKeys[1]->MoveWindow(3 + 2 * w, keyY, client.Width() - (3 + 2 * w) - 1, 32);
  if (Grid().GetSafeHwnd()) {
    Grid().MoveWindow(1, area.top + 2, client.Width() - 2, std::max(20, y - area.top - 4));
    Grid().ShowWindow(SW_SHOW);
    Grid().ExpandColumnsToFit();
  }
}

void CChainEditor::Close() {
  m_pBackup.reset();
  tw::roads::GetEditorUi().PickPoint(0, CString(), nullptr);
  // The drawing function given to Highlight reads m_pChain when it runs, so the highlight is
  // cleared before the pointer becomes null.
  ClearHighlight({});
  ChainLQ* chain = m_pChain;
  // With no chain, late calls to AddPoint, RemovePoint or FillGrid do nothing; the local copy
  // keeps the pointer for the owner.
  m_pChain = nullptr;
  ReturnToOwner(chain);
}
