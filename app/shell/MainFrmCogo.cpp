// The main frame's switches of the COGO tools' map bars: the traverse and intersection tool (UI
// mode 8), the drawing tool (UI mode 16), the parcel tool (UI mode 20), the area tool (UI mode
// 23) and the baseline tool (UI mode 24), and the parcels list. The bars come from the COGO tools (CCogoServices), made on first
// use along the bottom edge and kept until the frame goes.

#include "app/shell/CogoServices.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"

namespace {
constexpr int kDrawMode = 16;
constexpr int kBaselineMode = 24;
constexpr int kAreaMode = 23;
constexpr UINT kAreaTemplate = 2696;
constexpr int kTravMode = 8;
constexpr UINT kTravTemplate = 2032;
constexpr UINT kDrawTemplate = 2902;
constexpr UINT kBaselineTemplate = 2813;
constexpr UINT kBaselineBarId = 2696;
constexpr int kPatternMode = 17;
constexpr UINT kPatternTemplate = 2906;
constexpr int kParcelMode = 20;
constexpr UINT kParcelTemplate = 2028;
constexpr int kParcelsListCommand = 1913;
}  // namespace

CXGToolbar* CMainFrame::GetCogoToolbar(int uiMode) const {
  if (uiMode == kDrawMode) return m_pDrawBar.get();
  if (uiMode == kBaselineMode) return m_pBaselineBar.get();
  if (uiMode == kAreaMode) return m_pAreaBar.get();
  if (uiMode == kTravMode) return m_pTravBar.get();
  if (uiMode == kParcelMode) return m_pParcelBar.get();
  if (uiMode == kPatternMode) return m_pPatternBar.get();
  return nullptr;
}

CXGToolbar* CMainFrame::SwitchCogoBar(int uiMode, int on, CgPoint* start, figure_rec* figure) {
  CLindquayApp* app = GetLindquayApp();
  const bool draw = uiMode == kDrawMode, area = uiMode == kAreaMode, trav = uiMode == kTravMode;
  const bool parcel = uiMode == kParcelMode, pattern = uiMode == kPatternMode;
  std::unique_ptr<CXGToolbar>& slot = draw      ? m_pDrawBar
                                      : area    ? m_pAreaBar
                                      : trav    ? m_pTravBar
                                      : parcel  ? m_pParcelBar
                                      : pattern ? m_pPatternBar
                                                : m_pBaselineBar;
  int& previous = draw      ? m_nDrawPrevious
                  : area    ? m_nAreaPrevious
                  : trav    ? m_nTravPrevious
                  : parcel  ? m_nParcelPrevious
                  : pattern ? m_nPatternPrevious
                            : m_nBaselinePrevious;
  if (!slot && on == 1 && app && GetSafeHwnd()) {
    std::unique_ptr<CXGToolbar> bar = app->GetCogoServices().MakeMapToolbar(uiMode);
    const UINT templ = draw      ? kDrawTemplate
                       : area    ? kAreaTemplate
                       : trav    ? kTravTemplate
                       : parcel  ? kParcelTemplate
                       : pattern ? kPatternTemplate
                                 : kBaselineTemplate;
    const UINT id = draw      ? kDrawTemplate
                    : area    ? kAreaTemplate
                    : trav    ? kTravTemplate
                    : parcel  ? kParcelTemplate
                    : pattern ? kPatternTemplate
                              : kBaselineBarId;
    if (bar && bar->Create(this, templ, CBRS_BOTTOM, id)) slot = std::move(bar);
  }
  CXGToolbar* bar = slot.get();
  if (!bar) return nullptr;
  if (on == 1) {
    if (m_nUIMode != uiMode) previous = m_nUIMode;
    m_pWorkerBar = bar;
    m_nUIMode = uiMode;
    SetCmdMenu();
    if (app) app->GetCogoServices().StartMapToolbar(uiMode, bar, start, figure);
    Show();
    return bar;
  }
  if (app) app->GetCogoServices().EndMapToolbar(uiMode, bar);
  if (m_pWorkerBar == bar) m_pWorkerBar = nullptr;
  if (m_nUIMode == uiMode) m_nUIMode = previous == uiMode ? 3 : previous;
  SetCmdMenu();
  return nullptr;
}

CXGToolbar* CMainFrame::ActivateDrawTool(int on, CgPoint* start, figure_rec* figure) {
  CXGToolbar* bar = SwitchCogoBar(kDrawMode, on, start, figure);
  if (on != 1 && m_pDrawBar) PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  return bar;
}

CXGToolbar* CMainFrame::ActivateBaselineTool(int on) { return SwitchCogoBar(kBaselineMode, on, nullptr, nullptr); }

CXGToolbar* CMainFrame::ActivateAreaTool(int on) { return SwitchCogoBar(kAreaMode, on, nullptr, nullptr); }

// The traverse bar takes no map picks of the frame's own while it is up; off also goes back to
// the menu.
CXGToolbar* CMainFrame::ActivateTravIntersect(int on) {
  const int pickMode = m_nPickMode;
  if (on == 1) m_nPickMode = 0;
  CXGToolbar* bar = SwitchCogoBar(kTravMode, on, nullptr, nullptr);
  if (on == 1) {
    if (!bar) m_nPickMode = pickMode;
    return bar;
  }
  if (m_pTravBar) {
    m_nPickMode = 1;
    PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  }
  return nullptr;
}

// The parcel tool starts on the tapped parcel, which the COGO tools read while the bar starts.
CXGToolbar* CMainFrame::ActivateParcelTool(int on, ParcelLQ* parcel) {
  m_pToolParcel = on == 1 ? parcel : nullptr;
  CXGToolbar* bar = SwitchCogoBar(kParcelMode, on, nullptr, nullptr);
  m_pToolParcel = nullptr;
  return bar;
}

void CMainFrame::OnParcelsList() {
  if (CLindquayApp* app = GetLindquayApp()) app->GetCogoServices().RunMenuTool(kParcelsListCommand);
}
