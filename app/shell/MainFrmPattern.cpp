// The main frame's switch of the point pattern bar (UI mode 17), one of the COGO tools' map bars.
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"

CXGToolbar* CMainFrame::ActivatePatternTool(int on, const CString& patternFile) {
  if (on == 1) {
    m_strToolPatternFile = patternFile;
    CXGToolbar* bar = SwitchCogoBar(17, 1, nullptr, nullptr);
    m_strToolPatternFile.Empty();
    return bar;
  }
  if (m_nUIMode != 17) return nullptr;
  SwitchCogoBar(17, 0, nullptr, nullptr);
  PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  return nullptr;
}
