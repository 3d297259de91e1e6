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
constexpr int kTemplateSaveMode = 28, kTemplateOpenMode = 29;
constexpr UINT kTemplateSaveTemplate = 2983, kTemplateOpenTemplate = 2986;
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
  if (uiMode == kTemplateSaveMode) return m_pTemplateSaveBar.get();
  if (uiMode == kTemplateOpenMode) return m_pTemplateOpenBar.get();
  if (uiMode == kParcelMode) return m_pParcelBar.get();
  if (uiMode == kPatternMode) return m_pPatternBar.get();
  return nullptr;
}

CXGToolbar* CMainFrame::SwitchCogoBar(int uiMode, int on, CgPoint* start, figure_rec* figure) {
  CLindquayApp* app = GetLindquayApp();
  struct Slot {
    std::unique_ptr<CXGToolbar>& bar;
    int& previous;
    UINT templ, id;
  };
  const auto slotFor = [&]() -> Slot {
    switch (uiMode) {
      case kDrawMode: return {m_pDrawBar, m_nDrawPrevious, kDrawTemplate, kDrawTemplate};
      case kAreaMode: return {m_pAreaBar, m_nAreaPrevious, kAreaTemplate, kAreaTemplate};
      case kTravMode: return {m_pTravBar, m_nTravPrevious, kTravTemplate, kTravTemplate};
      case kTemplateSaveMode:
        return {m_pTemplateSaveBar, m_nTemplateSavePrevious, kTemplateSaveTemplate, kTemplateSaveTemplate};
      case kTemplateOpenMode:
        return {m_pTemplateOpenBar, m_nTemplateOpenPrevious, kTemplateOpenTemplate, kTemplateOpenTemplate};
      case kParcelMode: return {m_pParcelBar, m_nParcelPrevious, kParcelTemplate, kParcelTemplate};
      case kPatternMode: return {m_pPatternBar, m_nPatternPrevious, kPatternTemplate, kPatternTemplate};
      default: return {m_pBaselineBar, m_nBaselinePrevious, kBaselineTemplate, kBaselineBarId};
    }
  };
  Slot entry = slotFor();
  std::unique_ptr<CXGToolbar>& slot = entry.bar;
  int& previous = entry.previous;
  if (!slot && on == 1 && app && GetSafeHwnd()) {
    std::unique_ptr<CXGToolbar> bar = app->GetCogoServices().MakeMapToolbar(uiMode);
    const UINT templ = entry.templ, id = entry.id;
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

// The template bars: off goes back to the mode they came over and to the menu.
CXGToolbar* CMainFrame::ActivateTemplateSave(int on) {
  CXGToolbar* bar = SwitchCogoBar(kTemplateSaveMode, on, nullptr, nullptr);
  if (on != 1 && m_pTemplateSaveBar) PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  return bar;
}

CXGToolbar* CMainFrame::ActivateTemplateOpen(int on) {
  CXGToolbar* bar = SwitchCogoBar(kTemplateOpenMode, on, nullptr, nullptr);
  if (on != 1 && m_pTemplateOpenBar) PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  return bar;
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
