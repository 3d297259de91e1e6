#pragma once
// Installs the COGO tools in the application: the stack calculator (one per program, kept with
// its stack) and the results text viewer.

#include <memory>

#include "app/shell/CogoServices.h"

class CLindquayApp;
class CCalculatorDlg;

class CogoProgramServices : public CCogoServices {
 public:
  explicit CogoProgramServices(CLindquayApp& app);
  ~CogoProgramServices() override;
  int HasCalculator() const override { return 1; }
  CString Calculator(const CString& start, int returnMode) override;
  int ViewFile(CWnd* parent, const CString& path, const CString& title, const CString& helpPage) override;
  CCalculatorDlg* GetCalculator() const { return m_calc.get(); }

 private:
  CLindquayApp& m_app;
  std::unique_ptr<CCalculatorDlg> m_calc;
};

void InstallCogo(CLindquayApp& app);
