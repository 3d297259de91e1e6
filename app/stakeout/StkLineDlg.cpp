/*
 * Runs the line stake-out screen: a picked figure, a station and offset with their step intervals,
 * and two ways to stake. Start supplies the figure, or sends the user to the map to pick one, and
 * the pick comes back as a window message. Both staking paths first rebuild one work alignment
 * from the figure, then hide the screen and start the manager's stake bar on it. The intervals are
 * shared with the stake-out settings, while station and offset live in the dialog.
 */
#include "app/stakeout/StkLineDlg.h"

#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/rawdata/Figures.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/stakeout/HostCalls.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/MapCalls.h"
#include "app/stakeout/StkManager.h"
#include "tools/base/SegmentPnt.h"

// Replaces the alignment's geometry with one group made from the figure's linked points, stationed
// from 0. A null line leaves that group without nodes.
void stake_buildLineAlignment(AlignmentLQ& alignment, const figure_rec* line) {
  CoordGeomCollectionLQ& groups = alignment.coordGeoms();
  groups.DeleteAll();
  auto* group = new CoordGeomLQ(&groups);
  groups.AddTail(group);
  alignment.setStaStart(0.0);
  std::vector<FigureNode> nodes;
  for (const segment_pnt* n = line ? line->first : nullptr; n; n = n->next) {
    FigureNode f;
    f.pnt = n->pnt;
    f.kind = n->type;
    nodes.push_back(f);
  }
  group->AddFigureElements(nodes);
  // Measured from the geometry, so it must follow AddFigureElements.
  alignment.setLength(alignment.GeometryLength());
}

CStkLineDlg::CStkLineDlg(StkManager& manager, CWnd* parent, int landscape)
    : CXGDialog(landscape ? kTemplateLandscape : kTemplate, parent),
      m_mgr(manager),
      m_work(std::make_unique<AlignmentLQ>(&theLXDoc().alignments())) {}

CStkLineDlg::~CStkLineDlg() = default;

BOOL CStkLineDlg::OnInitDialog() {
  SetTitle(tw::stakeout::host::Text(22706));
  SetLeftKey(tw::stakeout::host::Text(22707), -1);
  SetMiddleKey(tw::stakeout::host::Text(22708), -1);
  SetKeyLayout(3);
  SetRightKey(GetAltRightKeyText2(), -1);
  SetHelpPage(L"stake_line.htm");
  CXGDialog::OnInitDialog();
  const UINT buttons[5] = {kStationDown, kStationUp, kOffsetDown, kOffsetUp, kPickLine};
  // Controls the template in use does not have are skipped, here and for the edits and captions.
  for (int i = 0; i < 5; ++i)
    if (GetDlgItem(buttons[i])) m_buttons[i].Initialize(this, static_cast<int>(buttons[i]), 0, L"");
  const UINT edits[4] = {kStation, kOffset, kStationInterval, kOffsetInterval};
  for (int i = 0; i < 4; ++i) {
    if (!GetDlgItem(edits[i])) continue;
    m_edits[i].SubclassDlgItem(edits[i], this);
    m_edits[i].Init(0x104);
  }
  const std::pair<UINT, int> captions[] = {{1711, 22712}, {2711, 22713}, {2988, 22714}, {2989, 22714}};
  for (const auto& [id, text] : captions)
    if (GetDlgItem(id)) SetDlgItemText(id, tw::stakeout::host::Text(text));
  Refresh();
  return TRUE;
}

// Takes the intervals from the settings again but keeps the last station and offset. Mode 1
// without a line goes straight to picking.
void CStkLineDlg::Start(figure_rec* line, int mode) {
  m_line = line;
  m_stationInterval = m_mgr.Settings().stationInterval;
  m_offsetInterval = m_mgr.Settings().offsetInterval;
  Refresh();
  if (!m_line && mode == 1) OnPickLine();
}

void CStkLineDlg::Refresh() {
  if (!GetSafeHwnd()) return;
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  if (unit) {
    SetDlgItemText(kStationInterval, unit->FormatDistance(m_stationInterval));
    SetDlgItemText(kStation, unit->FormatDistance(m_station));
    SetDlgItemText(kOffsetInterval, unit->FormatDistance(m_offsetInterval));
    SetDlgItemText(kOffset, unit->FormatDistance(m_offset));
  }
  // These keys need a line; the staking handlers check m_line again themselves.
  for (int key : {0, 2})
    if (CButton* k = GetKey(key)) k->EnableWindow(m_line ? TRUE : FALSE);
}

// The value is not limited here: from 0, a step of -10 gives -10. OnOK's segment lookup decides
// whether a point can be staked there.
void CStkLineDlg::Step(double& value, double by) {
  value += by;
  Refresh();
}

void CStkLineDlg::OnFieldKillFocus(UINT id) {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  if (!unit || !GetSafeHwnd()) return;
  CString text;
  GetDlgItemText(id, text);
  const double v = unit->ReadDistance(text);
  // Text that gives no defined distance changes nothing, and the Refresh below puts the stored
  // value back in the field.
  if (IsDefinedValue(v)) {
    StakeoutSettings& s = m_mgr.Settings();
    if (id == kStation) m_station = v;
    else if (id == kOffset) m_offset = v;
    else if (id == kStationInterval) {
      m_stationInterval = v;
      // Saved only on a real change, so merely leaving the field does not write the settings.
      if (s.stationInterval != v) s.stationInterval = v, tw::stakeout::host::SaveSettings();
    } else if (id == kOffsetInterval) {
      m_offsetInterval = v;
      if (s.offsetInterval != v) s.offsetInterval = v, tw::stakeout::host::SaveSettings();
    }
  }
  Refresh();
}

void CStkLineDlg::Hide() {
  if (GetSafeHwnd()) HideModeless();
}

// Hides the screen to free the map; the picked figure arrives in WindowProc as kLinePickedMessage.
void CStkLineDlg::OnPickLine() {
  Hide();
  tw::stakeout::map::PickLine(this);
}

void CStkLineDlg::OnOK() {
  PNT target;
  crds_initPnt(&target);
  if (!m_line) return;
  // The lookup fills target from station and offset. If it fails, the screen stays open and the
  // work alignment is left as it was.
  if (CFigures::FindSegmentAt(m_line, m_station, m_offset, &target) != 1) return;
  stake_buildLineAlignment(*m_work, m_line);
  // The work alignment has no stake settings of its own: none left from an alignment stake-out.
  m_mgr.Bar().Nav().alignStake = AlignmentStake{};
  Hide();
  // The bar gets a plain pointer to m_work, which the dialog goes on owning.
  m_mgr.ActivateStakeBar(1, &target, m_work.get(), 0, 1, m_station, m_offset);
}

// Stakes the line as a whole: unlike OnOK it passes no target, station or offset, so those fields
// need not fit the line.
void CStkLineDlg::OnStakeLine() {
  if (!m_line) return;
  stake_buildLineAlignment(*m_work, m_line);
  // The work alignment has no stake settings of its own: none left from an alignment stake-out.
  m_mgr.Bar().Nav().alignStake = AlignmentStake{};
  Hide();
  m_mgr.ActivateStakeBarLine(1, m_work.get(), 0);
}

void CStkLineDlg::OnCancel() {
  // Only cancelling clears the line's map graphics; the staking paths leave them alone.
  tw::stakeout::map::ClearStakeLineGraphics();
  Hide();
  tw::stakeout::host::ReturnToMenu();
}

LRESULT CStkLineDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CMainFrame::kLinePickedMessage) {
    // lParam carries the figure. Mode 0 rather than 1, since 1 is the mode in which Start opens a
    // pick when it has no line.
    m_mgr.StakeLine(reinterpret_cast<figure_rec*>(lParam), 0);
    return 0;
  }
  return CXGDialog::WindowProc(message, wParam, lParam);
}

BOOL CStkLineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kStationDown: OnStationDown(); return TRUE;
      case kStationUp: OnStationUp(); return TRUE;
      case kOffsetDown: OnOffsetDown(); return TRUE;
      case kOffsetUp: OnOffsetUp(); return TRUE;
      case kPickLine: OnPickLine(); return TRUE;
      case kMiddleKey: OnStakeLine(); return TRUE;
      default: break;
    }
  }
  // Each of the four fields is taken over as it loses focus, so the staking handlers work from
  // members and never read the controls.
  if (code == EN_KILLFOCUS && (id == kStation || id == kOffset || id == kStationInterval || id == kOffsetInterval)) {
    OnFieldKillFocus(id);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
