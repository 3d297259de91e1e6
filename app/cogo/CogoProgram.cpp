#include "app/cogo/CogoProgram.h"

#include "app/cogo/CalculatorDlg.h"
#include "app/cogo/ResultsDlg.h"
#include "app/shell/LindquayApp.h"

CogoProgramServices::CogoProgramServices(CLindquayApp& app) : m_app(app) {}
CogoProgramServices::~CogoProgramServices() = default;

CString CogoProgramServices::Calculator(const CString& start, int returnMode) {
  if (!m_calc) m_calc = std::make_unique<CCalculatorDlg>(nullptr);
  if (!start.IsEmpty()) m_calc->SetInitialValue(start);
  m_calc->SetReturnMode(returnMode);
  m_calc->SetStackFolder(1, m_app.GetProgramFolder());
  m_calc->DoModal();
  return m_calc->GetResult();
}

int CogoProgramServices::ViewFile(CWnd* parent, const CString& path, const CString& title, const CString& helpPage) {
  CDlgResults dlg(parent, CDlgResults::kTemplate);
  dlg.SetFile(path);
  dlg.SetTitle(title);
  if (!helpPage.IsEmpty()) dlg.SetHelpPage(helpPage);
  dlg.DoModal();
  return 1;
}

void InstallCogo(CLindquayApp& app) { app.SetCogoServices(std::make_unique<CogoProgramServices>(app)); }
