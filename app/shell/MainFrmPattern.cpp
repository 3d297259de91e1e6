// The main frame's switch of the point pattern bar (UI mode 17); the bar is the COGO tools'.
#include "app/shell/CogoServices.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"

void CMainFrame::ActivatePatternTool(int on, const CString& patternFile) {
  CLindquayApp* app = GetLindquayApp();
  if (!m_pPatternBar || !app) return;
  if (on == 1) {
    if (m_nUIMode != 17) m_nPatternPrevious = m_nUIMode;
    m_pWorkerBar = dynamic_cast<CDialogBar*>(m_pPatternBar);
    m_nUIMode = 17;
    SetCmdMenu();
    app->GetCogoServices().StartBar(17, patternFile);
    Show();
    return;
  }
  if (m_nUIMode != 17) return;
  if (m_pWorkerBar == m_pPatternBar) m_pWorkerBar = nullptr;
  m_nUIMode = m_nPatternPrevious == 17 ? 3 : m_nPatternPrevious;
  SetCmdMenu();
  PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}
