// The main frame's part of the map tools: the bars the program hands it, their UI-mode
// switches and the map pick hand-over to the bar that listens.

#include <iterator>

#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapService.h"
#include "app/shell/MapTools.h"
#include "tools/base/EditEx.h"
#include "tools/base/XGToolbar.h"
#include "tools/model/CgPoint.h"
#include "tools/model/Object.h"

namespace {
// Callers tell the kinds of callback apart by the last argument, since the code is the same for
// each: 2 carries a picked item with a value, 3 a picked id, and 9 a cancel with a null item.
constexpr int kPickCode = 2382;

// Leaves the select-point bar when it was opened with neither a callback nor a field: the point
// tool's own close.
void ClosePointToolAfterPick(int, CgPointLQ*) {
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* frame = app->GetMainFrame()) {
      // The order matters. Take the point tool opened over mode 3 and the point pick over that:
      // closing the pick goes from 9 back to 5, and only then does the point tool's close pass its
      // test for mode 5 and go back to 3. The other way round, that close would find mode 9 and
      // return at once.
      frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 1, nullptr);
      frame->ActivatePointTool(0, nullptr);
    }
}
}  // namespace

// Row 0 and rows from 32 up give null just as an empty slot does, so the switches below need only
// one test for "no such bar".
CXGToolbar* CMainFrame::GetMapBar(int row) const {
  return row > 0 && row < static_cast<int>(std::size(m_mapBars)) ? m_mapBars[row].get() : nullptr;
}

// Both ends of the range are included, and a last row beyond the array is cut off at 31.
void CMainFrame::CreateMapBars(int firstRow, int lastRow) {
  tw::shell::MapTools& tools = tw::shell::GetMapTools();
  for (int row = firstRow; row <= lastRow && row < static_cast<int>(std::size(m_mapBars)); ++row) {
    const tw::shell::MapBarInfo* info = tw::shell::FindMapBarRow(row);
    // A row already filled is skipped, so a second call does not destroy a bar that m_pWorkerBar
    // or a pick listener may still point to.
    if (!info || m_mapBars[row]) continue;
    std::unique_ptr<CXGToolbar> bar = tools.MakeBar(row);
    // A bar whose template is missing is left out; its switch then does nothing.
    if (bar && bar->Create(this, info->templateId, info->top ? CBRS_TOP : CBRS_BOTTOM, info->templateId))
      m_mapBars[row] = std::move(bar);
  }
}

void CMainFrame::ShowMapBars() {
  CLindquayApp* app = GetLindquayApp();
  const bool jobOpen = app && app->IsJobOpened();
  int count = 0;
  const tw::shell::MapBarInfo* rows = tw::shell::MapBarRows(&count);
  for (int i = 0; i < count; ++i) {
    // The table's row number is used as an index without a range check, so every row in the table
    // must be below 32.
    CXGToolbar* bar = m_mapBars[rows[i].row].get();
    if (!bar || !bar->GetSafeHwnd()) continue;
    // The view-control bar: with a job open, not on the section view, and on the reduced screen
    // only when chosen there.
    const bool on = rows[i].mode < 0 ? jobOpen && m_nUIMode != 22 && (m_nUIMode != 4 || m_bViewControlIn4)
                                     : m_nUIMode == rows[i].mode;
    // For example, in mode 4 with m_bViewControlIn4 at 0, a row with a negative mode is hidden
    // even with a job open, while a row with mode 5 is shown in mode 5 alone.
    ShowControlBar(bar, on ? TRUE : FALSE, TRUE);
  }
}

CXGToolbar* CMainFrame::SwitchMapBar(int row, int mode, int on, int& remembered) {
  CXGToolbar* bar = GetMapBar(row);
  if (!bar) return nullptr;
  if (on == 1) {
    // Switching on a bar that is already up must not remember its own mode. From mode 3, turning
    // mode 12 on twice still leaves 3 remembered, so off goes back to 3.
    if (m_nUIMode != mode) remembered = m_nUIMode;
    m_pWorkerBar = bar;
    m_nUIMode = mode;
  } else {
    if (m_pWorkerBar == bar) m_pWorkerBar = nullptr;
    // Off sets the remembered mode whatever the current mode is. A caller that can be asked to
    // close a bar that is not up has to test m_nUIMode first, or it would pull the frame out of
    // another tool's mode.
    m_nUIMode = remembered == mode ? 3 : remembered;
  }
  SetCmdMenu();
  return bar;
}

void CMainFrame::ActivatePointTool(int on, CgPoint* point) {
  if (!GetMapBar(tw::shell::kPointToolRow)) return;
  if (on == 1) {
    // A null point leaves the mode and the listener as they are; OnItemPicked relies on this when
    // the tapped item is not a point.
    if (!point) return;
    SwitchMapBar(tw::shell::kPointToolRow, 5, 1, m_nPointToolPrevious);
    tw::shell::GetMapTools().StartPointTool(point);
    // The cast gives null for a bar that is not an Object; the pick then has no listener and the
    // Send methods do nothing.
    SetPickListener(2, dynamic_cast<Object*>(GetMapBar(tw::shell::kPointToolRow)));
    Show();
    return;
  }
  if (m_nUIMode != 5) return;
  SwitchMapBar(tw::shell::kPointToolRow, 5, 0, m_nPointToolPrevious);
  tw::shell::GetMapTools().SetNavigationMode(0);
  ClearPickRequest();
}

CInverseToolbar* CMainFrame::ActivateInverseTool(int activate, CgPoint* start, CEditEx* field, unsigned int mode) {
  if (!GetMapBar(tw::shell::kInverseRow)) return nullptr;
  tw::shell::MapTools& tools = tw::shell::GetMapTools();
  if (activate == 1) {
    // The field and its mode are shared with the pick of a point, so only one field can wait at a
    // time. The mode stored beside it says which of the two tools must answer.
    if (field) {
      m_pRequesterField = field;
      m_nRequesterKind = static_cast<int>(mode);
      m_nRequesterMode = 18;
    }
    SwitchMapBar(tw::shell::kInverseRow, 18, 1, m_nInversePrevious);
    CInverseToolbar* bar = tools.StartInverse(start);
    Show();
    return bar;
  }
  SwitchMapBar(tw::shell::kInverseRow, 18, 0, m_nInversePrevious);
  ClearPickRequest();
  // Only a field that asked for the inverse is answered here; one waiting for a point (mode 9) is
  // left alone. The result is read after the bar is switched off, so the tools must still hold it
  // then. Without a result the field is released and gets no ModeReturn.
  if (m_pRequesterField && m_nRequesterMode == 18) {
    CString text;
    double value = 0.0;
    if (tools.InverseResult(m_nRequesterKind, &text, &value)) m_pRequesterField->ModeReturn(text, value);
    m_pRequesterField = nullptr;
    m_nRequesterMode = 3;
  } else {
    // Back to the menu when it was opened from the menu (the menu's flag); opened on the map,
    // the map stays.
    PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  }
  return nullptr;
}

CSelectPointToolbar* CMainFrame::ActivateSelectPointTool(int activate, const wchar_t* prompt, const wchar_t* startName,
                                                         void (*callback)(int, CgPointLQ*), int databaseOnly,
                                                         CEditEx* field) {
  if (!GetMapBar(tw::shell::kSelectPointRow)) return nullptr;
  tw::shell::MapTools& tools = tw::shell::GetMapTools();
  if (activate == 1) {
    void (*done)(int, CgPointLQ*) = callback;
    // With nobody to receive the point, the pick still needs an end, so it gets the callback that
    // closes both tools. In that case no pick listener is set here either.
    if (!callback && !field) done = ClosePointToolAfterPick;
    CSelectPointToolbar* bar = tools.StartSelectPoint(prompt, startName, done, databaseOnly);
    if (callback || field) SetPickListener(2, dynamic_cast<Object*>(GetMapBar(tw::shell::kSelectPointRow)));
    SwitchMapBar(tw::shell::kSelectPointRow, 9, 1, m_nSelectPointPrevious);
    if (field) {
      m_pRequesterField = field;
      m_nRequesterMode = 9;
    }
    Show();
    return bar;
  }
  SwitchMapBar(tw::shell::kSelectPointRow, 9, 0, m_nSelectPointPrevious);
  ClearPickRequest();
  if (m_pRequesterField && m_nRequesterMode == 9) {
    // The field gets the point itself before ModeReturn hands it the name, so the point is already
    // in place when the field handles its return.
    m_pRequesterField->SetPoint(tools.SelectedPoint());
    m_pRequesterField->ModeReturn(tools.SelectedPointName(), 0.0);
    m_pRequesterField = nullptr;
    m_nRequesterMode = 3;
  }
  return nullptr;
}

void CMainFrame::ActivateInvertTool(int on) {
  CLindquayView* view = GetMapView();
  // Any value other than 1 counts as off. Only the view's select mode changes with this tool;
  // m_nPickMode and the listener stay as they were.
  if (!SwitchMapBar(tw::shell::kInvertRow, 14, on == 1 ? 1 : 0, m_nInvertPrevious)) return;
  if (on == 1) {
    if (view) view->SetSelectMode(0);
    tw::shell::GetMapTools().StartInvert();
    Show();
  } else if (view) {
    view->SetSelectMode(1);
  }
}

void CMainFrame::Activate3DControl(int on) {
  // An off call while another mode is up is ignored, so it neither changes that mode nor touches
  // the map's 3D view.
  if (on != 1 && m_nUIMode != 13) return;
  if (!SwitchMapBar(tw::shell::k3DCtrlRow, 13, on == 1 ? 1 : 0, m_n3DPrevious)) return;
  // The map is in its 3D view exactly while the 3D bar is up; leaving keeps the camera.
  tw::shell::GetMapService().Set3DView(on == 1 ? 1 : 0);
  if (on == 1) {
    tw::shell::GetMapTools().Start3D();
    Show();
  }
}

void CMainFrame::ActivatePartitionTool(int on, segment_pnt* node) {
  if (on == 1) {
    if (!SwitchMapBar(tw::shell::kLinePartitionRow, 27, 1, m_nPartitionPrevious)) return;
    tw::shell::GetMapTools().StartPartition(node);
    Show();
    return;
  }
  if (!GetMapBar(tw::shell::kLinePartitionRow)) return;
  // The tool is ended even when another mode has taken over, but the mode is put back only if 27
  // is still current.
  tw::shell::GetMapTools().EndPartition();
  if (m_nUIMode == 27) SwitchMapBar(tw::shell::kLinePartitionRow, 27, 0, m_nPartitionPrevious);
}

void CMainFrame::ActivateSelectLineTool(int on, CWnd* requester) {
  if (!GetMapBar(tw::shell::kSelectLineRow)) return;
  if (on == 1) {
    m_pLineRequester = requester;
    SwitchMapBar(tw::shell::kSelectLineRow, 10, 1, m_nSelectLinePrevious);
    tw::shell::GetMapTools().StartSelectLine();
    Show();
    return;
  }
  // The requester is taken out and cleared before it is answered, because its answer may start
  // another line pick, which stores a new requester in the same member.
  CWnd* waiting = m_pLineRequester;
  m_pLineRequester = nullptr;
  // The mode goes back before the offset bar opens, so that bar remembers the screen beneath the
  // pick. Started from mode 3, the frame goes 3, 10, 3, 12, and closing the offset bar leads to 3
  // and not to 10.
  SwitchMapBar(tw::shell::kSelectLineRow, 10, 0, m_nSelectLinePrevious);
  // The offset bar opens on the picked line; the other requesters (the chain editor) are sent
  // it.
  CXGToolbar* offsetBar = GetMapBar(tw::shell::kOffsetRow);
  if (waiting && offsetBar && waiting == offsetBar) {
    CgPoint* point = m_pOffsetPoint;
    m_pOffsetPoint = nullptr;
    // When no line was picked, the offset bar stays closed and the point kept for it has already
    // been dropped.
    if (auto* line = static_cast<figure_rec*>(tw::shell::GetMapTools().SelectedLine()))
      ActivateOffsetTool(1, line, point, 0);
  } else if (waiting && waiting->GetSafeHwnd()) {
    waiting->SendMessage(kLinePickedMessage, 0, reinterpret_cast<LPARAM>(tw::shell::GetMapTools().SelectedLine()));
  }
}

void CMainFrame::ActivateOffsetTool(int on, figure_rec* figure, CgPoint* point, int returnToMenu) {
  if (!GetMapBar(tw::shell::kOffsetRow)) return;
  tw::shell::MapTools& tools = tw::shell::GetMapTools();
  CLindquayView* view = GetMapView();
  if (on == 1) {
    if (!figure) {
      // The line first; the bar opens on it (with the point, when one was given).
      m_pOffsetPoint = point;
      ActivateSelectLineTool(1, GetMapBar(tw::shell::kOffsetRow));
      return;
    }
    SwitchMapBar(tw::shell::kOffsetRow, 12, 1, m_nOffsetPrevious);
    if (view) view->SetSelectMode(0);
    tools.StartOffset(figure, point);
    Show();
    return;
  }
  tools.EndOffset();
  if (view) view->SetSelectMode(1);
  if (m_nUIMode == 12) SwitchMapBar(tw::shell::kOffsetRow, 12, 0, m_nOffsetPrevious);
  if (returnToMenu == 1)
    if (CLindquayApp* app = GetLindquayApp()) {
      // The flag is set before the command is posted, so it is in place when the command is
      // handled.
      app->GetMenuApp().m_bReturnToMenu = 1;
      PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
    }
}

void CMainFrame::ActivateLineCmdBar(int on, segment_pnt* node) {
  if (!GetMapBar(tw::shell::kLineCmdRow)) return;
  if (on == 1) {
    const int mode = m_nUIMode;
    // In any other mode the request is dropped without a sign to the caller.
    if (!(mode == 3 || mode == 5 || mode == 6 || mode == 19)) return;
    // Over the point tool bar the line bar takes its place: the point tool's own mode is left
    // first, so that closing the line bar goes back to the screen under both.
    if (mode == 5) ActivatePointTool(0, nullptr);
    // With the point tool opened over mode 3, the call above has already put the mode back to 3,
    // so 3 is remembered here and not 5.
    SwitchMapBar(tw::shell::kLineCmdRow, 6, 1, m_nLineCmdPrevious);
    tw::shell::GetMapTools().StartLineCmd(node);
    Show();
    return;
  }
  if (m_nUIMode == 6) SwitchMapBar(tw::shell::kLineCmdRow, 6, 0, m_nLineCmdPrevious);
  tw::shell::GetMapTools().EndLineCmd();
  m_nPickMode = 1;
  if (CLindquayView* view = GetMapView()) view->SetSelectMode(1);
}

// The frame's pick mode and the view's select mode are set together and should stay equal while a
// listener waits. A listener already set is replaced without being told.
void CMainFrame::SetPickListener(int mode, Object* listener) {
  m_nPickMode = mode;
  m_pPickListener = listener;
  if (CLindquayView* view = GetMapView()) view->SetSelectMode(mode);
  tw::shell::GetMapTools().SetNavigationMode(0);
}

// The listener is dropped without a callback; one that must hear of the end needs
// CancelPickRequest first, which in turn leaves it registered.
void CMainFrame::ClearPickRequest() {
  tw::shell::GetMapService().SetMapMessage(L"", 0);
  m_pPickListener = nullptr;
  m_nPickMode = 1;
  if (CLindquayView* view = GetMapView()) view->SetSelectMode(1);
}

void CMainFrame::SendPickToRequester(Object* item, long value) {
  if (m_pPickListener) m_pPickListener->InputCallback(kPickCode, item, value, 2);
}

void CMainFrame::SendPickedId(void* item) {
  if (m_pPickListener && item) m_pPickListener->InputCallback(kPickCode, item, 0, 3);
}

void CMainFrame::CancelPickRequest() {
  if (m_pPickListener) m_pPickListener->InputCallback(kPickCode, nullptr, 0, 9);
}

// A tap while the point tool is up (mode 5) restarts it on the new point, and the mode it came
// over is kept.
void CMainFrame::OnItemPicked(Object* item) {
  if (!GetMapView()) return;
  // The survey screens (3 to 6), and the plain map screen (19) that stands in for them until the
  // measuring screens are in the program.
  if ((m_nUIMode >= 3 && m_nUIMode <= 6) || m_nUIMode == 19) ActivatePointTool(1, dynamic_cast<CgPoint*>(item));
}

void CMainFrame::HideMapText(int mode) { tw::shell::GetMapTools().SetModelDisplayMode(mode); }

CXGToolbar* CMainFrame::ActivateSurfaceTool(int on) {
  CLindquayApp* app = GetLindquayApp();
  if (!m_pSurfaceBar && on == 1 && app) {
    std::unique_ptr<CXGToolbar> bar = app->GetSurfaceScreens().MakeSurfaceToolbar();
    // If creation fails, the member stays empty and the next switch-on tries again.
    if (bar && GetSafeHwnd() && bar->Create(this, 2850, CBRS_BOTTOM, 2850)) m_pSurfaceBar = std::move(bar);
  }
  CXGToolbar* bar = m_pSurfaceBar.get();
  if (!bar) return nullptr;
  if (on == 1) {
    // This bar is not in m_mapBars, so SwitchMapBar cannot serve it and its remembering is
    // repeated here.
    if (m_nUIMode != 25) m_nSurfacePrevious = m_nUIMode;
    m_pWorkerBar = bar;
    m_nUIMode = 25;
    SetCmdMenu();
    if (app) app->GetSurfaceScreens().StartSurfaceToolbar(bar);
    Show();
    return bar;
  }
  if (m_pWorkerBar == bar) m_pWorkerBar = nullptr;
  // Unlike SwitchMapBar, off changes the mode only while 25 is current, so a late close leaves
  // another tool's mode in place.
  if (m_nUIMode == 25) m_nUIMode = m_nSurfacePrevious == 25 ? 3 : m_nSurfacePrevious;
  SetCmdMenu();
  return nullptr;
}
